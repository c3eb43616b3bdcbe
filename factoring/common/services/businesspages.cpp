/*
 * Turns the bank's answers into the records of the two business detail pages. For the detail page,
 * FindBusinessDetailType picks the kDetailTypes entry for an ENTTYP and list side.
 * PrepareBusinessDetail then takes the first record of that entry's answer section, strips
 * underscore fields, runs the shared post-processing, and adds the type's own display fields, the
 * template name and the business rows. For the flow page, PrepareBusinessFlow gives each step its
 * display texts and puts the inline template in the record.
 */
#include "factoring/common/services/businesspages.h"

#include "factoring/common/services/factoringservices.h"
#include "formats/texception.h"
#include "params/tsysproperty.h"

namespace factoring {
namespace {

// Searched in order by ENTTYP and side together; only the "32" entry belongs to the import side.
const TBusinessDetailType kDetailTypes[] = {
    {"313", "NTFCTIF1Z", "IF1_LimitApplyQueryDetail.html", true},
    {"318", "NTFCTIF2Z", "IF2_LimitChangQueryDetail.html", true},
    {"1", "NTFCTIF3Z", "IF3_InvoiceTransferQueryDetail.html", true},
    {"2", "NTFCTIF4Z", "IF4_FactFinancingQueryDetail.html", true},
    {"18", "NTFCTIF5Z", "IF5_CreditNoteQueryDetail.html", true},
    {"22", "NTFCTIF6Z", "IF6_IndirectPayQueryDetail.html", true},
    {"32", "NTFCTIF7Z", "IF7_PaymentConfirmQueryDetail.html", false},
};

void DropControlFields(NVProperty& record) {
  // erase hands back the following element, so the iterator is advanced only when nothing was
  // erased; every key starting with '_' goes.
  for (auto it = record.begin(); it != record.end();) {
    it = (!it->first.empty() && it->first[0] == '_') ? record.erase(it) : std::next(it);
  }
}

// A code the store cannot translate, or a table it raises on, shows as empty text instead of
// failing the page.
NVString HostText(TSysProperty& props, const char* table, const NVString& code) {
  try {
    return props.GetNewHostParamByKey(table, code);
  } catch (const TException&) {
    return NVString();
  }
}

// A limit application may combine two business types: "14" shows as "<text of 1>+<text of 4>".
void CombinedBusinessType(NVProperty& record, TSysProperty& props) {
  const NVString& type = FieldOf(record, "BUSTYP");
  if (type.size() != 2) return;
  record["C_BUSTYP"] =
      HostText(props, "NCBFTTYP", type.substr(0, 1)) + "+" + HostText(props, "NCBFTTYP", type.substr(1));
}

// "20260314" and "093005" -> "2026-03-14 09:30:05"; parts that are not digits of the right
// length are shown as they came.
NVString DateTimeText(const NVString& date, const NVString& time) {
  auto digits = [](const NVString& text, std::size_t size) {
    return text.size() == size && text.find_first_not_of("0123456789") == NVString::npos;
  };
  NVString text = digits(date, 8) ? date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) : date;
  NVString clock = digits(time, 6) ? time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2) : time;
  // The space goes only between two parts: an empty date gives the time alone, and an empty time
  // gives the date alone.
  if (!clock.empty()) text += (text.empty() ? "" : " ") + clock;
  return text;
}

// The bank's own steps show no person: its users log in as BANK, its automatic steps as AUTO.
void BankUser(NVProperty& step, const TFlowContext& context) {
  const NVString& login = FieldOf(step, "LGNNAM");
  const bool automatic = login == "AUTO";
  // A relation of "B" marks a bank step even under another login name, which then shows as the
  // bank user.
  if (!automatic && login != "BANK" && FieldOf(step, "USRREL") != "B") return;
  // GBK: 银行自动用户 (bank automatic user), 银行用户 (bank user).
  const std::string text =
      automatic ? "\xD2\xF8\xD0\xD0\xD7\xD4\xB6\xAF\xD3\xC3\xBB\xA7" : "\xD2\xF8\xD0\xD0\xD3\xC3\xBB\xA7";
  const NVString shown = context.translate ? context.translate(text) : text;
  step["LGNNAM"] = shown;
  step["USRNAM"] = shown;
}

}  // namespace

const char* const kFlowTemplate =
    "<font style=\"font:12px Tahoma\"><%VP%><b>{NVMF132}</b>$LGNNAM$<br><b>{NVMF133}</b>$USRNAM$<br>"
    "<b>{NVMF134}</b>$C_USRREL$<br><b>{NVMF135}</b>$C_OPRDAT$<br><b>{NVMF136}</b>$C_OPRCHN$<br>"
    "<b>{NVMF137}</b>$OPRALS$<br><b>{NVMF701}</b>$GRTDSP$<br><b>{NVMF138}</b>$OPRNAR$<br><hr><%VP:END%></font>";

const TBusinessDetailType* FindBusinessDetailType(std::string_view entTyp, bool exportSide) {
  for (const auto& type : kDetailTypes)
    if (entTyp == type.entTyp && type.exportSide == exportSide) return &type;
  return nullptr;
}

bool PrepareBusinessDetail(std::string_view entTyp, bool exportSide, const NVIniPlus& answer, TSysProperty& props,
                           NVProperty& record, NVPropertyVector& rows) {
  const TBusinessDetailType* type = FindBusinessDetailType(entTyp, exportSide);
  if (type == nullptr) return false;
  auto section = answer.find(type->section);
  if (section == answer.end() || section->second.empty()) return false;
  record = section->second.front();
  // Control fields are dropped before _formatfile is set below, so only the one set here survives.
  DropControlFields(record);
  PostProcessRecord(record, props);
  const std::string_view ent = type->entTyp;
  // Runs after the post-processing, so the combined text replaces the single table text BUSTYP got
  // as a coded field.
  if (ent == "313") CombinedBusinessType(record, props);
  if (ent == "2") record["C_FCTFLG"] = HostText(props, "NCGNCFLG", FieldOf(record, "FCTFLG"));
  record["_formatfile"] = type->templateFile;
  // Cleared first, so an answer without a rows section leaves no rows from an earlier call.
  rows.clear();
  if (auto listed = answer.find(kDetailRows); listed != answer.end()) rows = listed->second;
  for (auto& row : rows) DropControlFields(row);
  PostProcess(rows, props);
  return true;
}

void PrepareBusinessFlow(NVPropertyVector& steps, TSysProperty& props, const TFlowContext& context,
                         NVProperty& record) {
  for (auto& step : steps) {
    DropControlFields(step);
    // Only fields a step carries are rewritten; contains keeps absent ones from being created.
    if (context.charset == 437 && context.composeMessage) {
      for (const char* field : {"OPRALS", "OPRNAR"})
        if (step.contains(field)) step[field] = context.composeMessage(step[field]);
    }
    step["C_USRREL"] = FieldOf(context.corporation, "USRREL_" + FieldOf(step, "USRREL"));
    step["C_OPRDAT"] = DateTimeText(FieldOf(step, "OPRDAT"), FieldOf(step, "OPRTIM"));
    NVString channel;
    try {
      channel = props.GetC_OprChn(FieldOf(step, "OPRCHN"));
    } catch (const TException&) {
      channel.clear();
    }
    // A channel that the store raises on, or has no text for, shows its raw code.
    step["C_OPRCHN"] = channel.empty() ? FieldOf(step, "OPRCHN") : channel;
    // Runs last, so its bank texts replace LGNNAM and USRNAM after the other fields are set.
    BankUser(step, context);
  }
  record.clear();
  // A page needs its head for the character-set declaration.
  record["_format"] = std::string("<html><head></head><body>") + kFlowTemplate + "</body></html>";
}

}  // namespace factoring
