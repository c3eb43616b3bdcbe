/*
 * Turns a bank answer into the record and lines a notice template fills. PrepareNotice drops
 * fields beginning with "_" and runs the shared post-processing, then applies the step chosen by
 * the type code. One-record types get flags turned into tick or blank texts and empty fields
 * marked blank. List types get per-line blank marks, and TAmount sums the lines into totals on the
 * record. NoticeTypes is the fixed table that FindNoticeType searches, and its entries live for
 * the whole program.
 */
#include "factoring/common/services/noticepreparation.h"

#include <initializer_list>
#include <optional>

#include "factoring/common/pages/htmltemplate.h"
#include "factoring/common/services/displayformat.h"
#include "factoring/common/services/factoringservices.h"
#include "factoring/common/services/tamount.h"
#include "formats/texception.h"
#include "params/tsysproperty.h"

namespace factoring {
namespace {

const NVString kBlank(THtmlTemplate::kBlank);
const NVString kTick(THtmlTemplate::kTick);

// Strips blanks, tabs and line ends from both sides; text made only of such characters gives an
// empty view, so "  \r\n" counts as empty.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

const NVString& Tick(bool set) { return set ? kTick : kBlank; }

// Sets each listed field to the blank mark when its text is empty after trimming; a field holding
// text is left as it is.
void BlankMark(NVProperty& record, std::initializer_list<const char*> fields) {
  for (const char* field : fields)
    if (Trimmed(FieldOf(record, field)).empty()) record[field] = kBlank;
}

// Fields under the page's control names are the module's, never the bank's.
void DropControlFields(NVProperty& record) {
  // erase returns the following position, so the loop advances either by it or by std::next and
  // never touches an erased entry.
  for (auto it = record.begin(); it != record.end();) {
    it = (!it->first.empty() && it->first[0] == '_') ? record.erase(it) : std::next(it);
  }
}

void DateType(NVProperty& record) {
  const NVString& flag = FieldOf(record, "PFDFLG");
  if (flag == "1") record["DATETYPE"] = "INV DATE";
  if (flag == "2") record["DATETYPE"] = "BL DATE";
  if (flag == "3") record["DATETYPE"] = "OTHERS DATE";
}

// REASON lists the codes of the reasons that apply, separated by commas, semicolons, "|" or blanks.
void Reasons(NVProperty& record) {
  for (const char* field : {"REASON_1", "REASON_3", "REASON_4", "REASON_5", "REASON_7", "REASON_8", "REASON_9",
                            "REASON_12", "REASON_13", "REASON_14", "REASON_15", "REASON_16"})
    record[field] = kBlank;
  const NVString reasons = FieldOf(record, "REASON");
  std::size_t start = 0;
  // Example: "1,3;;12" ticks REASON_1, REASON_3 and REASON_12. The double separator gives an empty
  // piece that end > start skips, and a code outside the list above still gets its own REASON_
  // field.
  while (start < reasons.size()) {
    std::size_t end = reasons.find_first_of(",;| \t", start);
    if (end == NVString::npos) end = reasons.size();
    if (end > start) record["REASON_" + reasons.substr(start, end - start)] = kTick;
    start = end + 1;
  }
}

void PrepareE01(NVProperty& r) {
  DateType(r);
  const std::string_view otherWay = Trimmed(FieldOf(r, "OTHWAY"));
  // Only a PAYWAY of "T" with a non-blank OTHWAY extends the label: C_PAYWAY "X" and OTHWAY "Y"
  // give "X: Y".
  if (FieldOf(r, "PAYWAY") == "T" && !otherWay.empty())
    r["C_PAYWAY"] = FieldOf(r, "C_PAYWAY") + ": " + NVString(otherWay);
  r["C_CLCFAG"] = Tick(FieldOf(r, "CLCFAG") == "1");
  // A blank INCNAM makes IMPNAM_INCNAM fall back to IMPNAM and leaves HASBAOXIAN unticked.
  const bool insured = !Trimmed(FieldOf(r, "INCNAM")).empty();
  r["IMPNAM_INCNAM"] = insured ? FieldOf(r, "INCNAM") : FieldOf(r, "IMPNAM");
  r["HASBAOXIAN"] = Tick(insured);
  BlankMark(r, {"BFCCOD", "BUYSTR", "BUSDCT"});
  r["ISYINBI"] = Tick(FieldOf(r, "SVRFAG") == "Y");
  Reasons(r);
}

void PrepareE02(NVProperty& r) {
  for (const char* field : {"DBFTEN", "FBFTEN"})
    if (Trimmed(FieldOf(r, field)).empty()) r[field] = "0";
  // Exactly one of C_CANCEL and C_CHANGE is ticked: INAFAG "1" ticks cancel, and any other value
  // ticks change.
  const bool cancelled = FieldOf(r, "INAFAG") == "1";
  r["C_CANCEL"] = Tick(cancelled);
  r["C_CHANGE"] = Tick(!cancelled);
  BlankMark(r, {"ENDDAT", "FNDDAT"});
}

// The limit's currency as the three-letter code the notice shows: CLBCCY may carry the bank's
// currency number, which the currency table of SYS:PROP:LC names.
void LimitCurrency(NVProperty& r, TSysProperty& props) {
  const NVString& currency = FieldOf(r, "CLBCCY");
  if (currency.empty()) return;
  // The raw value is written first so it stays when no table entry matches; when several entries
  // match, the last one wins.
  r["C_CLBCCY"] = currency;
  try {
    for (const auto& entry : props.GetLC("CURRENCY"))
      if (FieldOf(entry, "CCYNBR") == currency) r["C_CLBCCY"] = FieldOf(entry, "CCYDGTCOD");
  } catch (const TException&) {
    // Without the table the code stays as the bank sent it.
  }
}

void PrepareI01(NVProperty& r, TSysProperty& props) {
  BlankMark(r, {"SFCCOD", "SELSTR", "BUSDCT", "ENDDAT"});
  DateType(r);
  LimitCurrency(r, props);
}

// The sum of an amount field over the lines, shown like an amount in the lines' currency. A line
// without the field adds nothing; a value that is not an amount leaves the total blank rather
// than wrong.
NVString Total(const NVPropertyVector& lines, const char* field) {
  TAmount sum;
  for (const auto& line : lines) {
    const std::string_view text = Trimmed(FieldOf(line, field));
    if (text.empty()) continue;
    std::optional<TAmount> amount = TAmount::Parse(text);
    // A text that does not parse and a sum that overflows both end the loop with the blank mark.
    std::optional<TAmount> next = amount ? sum.Plus(*amount) : std::nullopt;
    if (!next) return kBlank;
    sum = *next;
  }
  // The decimals follow the first line's currency. For example, lines of "1,000.50" and "2.25" in
  // a two-decimal currency total "1,002.75".
  const NVString currency = lines.empty() ? NVString() : displayformat::RecordCurrency(lines.front());
  return sum.Text(displayformat::CurrencyDecimals(currency), true);
}

// Per-line blank marks and the I08 payment text come first. Then the totals of E05, I03, I04, I08
// and I09 go into the record; the other list types get no total.
void PrepareLines(const TNoticeType& type, NVProperty& record, NVPropertyVector& lines, TSysProperty& props) {
  const std::string_view t = type.type;
  for (auto& line : lines) {
    if (t == "E04") BlankMark(line, {"ACTTEN", "COMENT"});
    if (t == "E05") BlankMark(line, {"C_ITEMID"});
    if (t == "I03" || t == "I04" || t == "I08" || t == "I09") BlankMark(line, {"CONNBR"});
    if (t == "I05") BlankMark(line, {"CONNBR", "COMMET"});
    if (t == "I06") BlankMark(line, {"COMMET"});
    if (t == "I07") BlankMark(line, {"DISTXT", "COMMET"});
    if (t == "I08") {
      NVString text;
      // The host parameter NCTENWAY, keyed by the line's PAYFAG, gives the shown text; a failing
      // lookup leaves C_PAYFAG empty instead of failing the notice.
      try {
        text = props.GetNewHostParamByKey("NCTENWAY", FieldOf(line, "PAYFAG"));
      } catch (const TException&) {
        text.clear();
      }
      line["C_PAYFAG"] = text;
    }
  }
  if (t == "E05") {
    record["TOT_IVCAMT"] = Total(lines, "IVCAMT");
    record["TOT_OTSAMT"] = Total(lines, "OTSAMT");
  }
  if (t == "I03") record["TOTAMT"] = Total(lines, "IVCAMT");
  if (t == "I04") {
    record["TOTAMT"] = Total(lines, "INVAMT");
    record["COUNT"] = std::to_string(lines.size());
  }
  if (t == "I08" || t == "I09") {
    record["IVOSUM"] = Total(lines, "IVCAMT");
    record["REVAMT"] = Total(lines, "LEDAMT");
  }
}

}  // namespace

const std::vector<TNoticeType>& NoticeTypes() {
  // Built once on the first call; FindNoticeType hands out pointers into this vector, which stay
  // valid for the whole program.
  static const std::vector<TNoticeType> types = {
      {"E01", "NTOFTNFG", false, "", "IF_Export_ApproveLimitNote.html"},
      {"E02", "NTOCGNFG", false, "", "IF_Export_LimitChangeNotice.html"},
      {"E03", "NTDSTNFG", false, "", "IF_Export_QuoteAdjustmentNote.html"},
      {"E04", "NTAGUNFG", true, "NVIF018", "IF_Export_DisputeNote.html"},
      {"E05", "NTATFNFG", true, "NVIF019", "IF_Export_ReverseTransferNote.html"},
      {"I01", "NTIFTNFG", false, "", "IF_Import_ApproveLimitNote.html"},
      {"I02", "NTICGNFG", false, "", "IF_Import_LimitChangeNote.html"},
      {"I03", "NTRCVIVC", true, "NVIF020", "IF_Import_InvoiceFarmInNote.html"},
      {"I04", "NTDLTNFG", true, "NVIF021", "IF_Import_CreditListNote.html"},
      {"I05", "NTPAYNFG", true, "NVIF022", "IF_Import_DirectPayNote.html"},
      {"I06", "NTRCANFG", true, "NVIF023", "IF_Import_DisputeNote.html"},
      {"I07", "NTRARNFG", true, "NVIF024", "IF_Import_DisputeReplyNote.html"},
      {"I08", "NTPDTNFG", true, "NVIF025", "IF_Import_ReceivablePayNote.html"},
      {"I09", "NTODTNFG", true, "NVIF026", "IF_Import_OverdueCollectionNote.html"},
  };
  return types;
}

const TNoticeType* FindNoticeType(std::string_view intty1) {
  // The comparison is exact after trimming, so " E01 " finds E01 but "e01" gives null.
  const std::string_view code = Trimmed(intty1);
  for (const auto& type : NoticeTypes())
    if (code == type.type) return &type;
  return nullptr;
}

NoticeOutcome PrepareNotice(const TNoticeType& type, const NVString& trxNbr, const NVPropertyVector& answer,
                            TSysProperty& props, NVProperty& record, NVPropertyVector& lines) {
  record.clear();
  lines.clear();
  if (!type.list) {
    if (answer.empty()) return NoticeOutcome::Empty;
    record = answer.front();
    // Control fields are dropped before post-processing, so a bank field named like a page control
    // never reaches the page; the per-type step then sees post-processed values.
    DropControlFields(record);
    PostProcessRecord(record, props);
    const std::string_view t = type.type;
    if (t == "E01") PrepareE01(record);
    if (t == "E02") PrepareE02(record);
    if (t == "I02") BlankMark(record, {"ENDDAT", "FNDDAT"});
    if (t == "I01") PrepareI01(record, props);
    return NoticeOutcome::Ready;
  }
  lines = answer;
  for (auto& line : lines) DropControlFields(line);
  PostProcess(lines, props);
  // TRXNBR is set before the lines are checked, so a NoLines outcome still names the notice.
  record["TRXNBR"] = trxNbr;
  PrepareLines(type, record, lines, props);
  return lines.empty() ? NoticeOutcome::NoLines : NoticeOutcome::Ready;
}

}  // namespace factoring
