// The bank's query transactions: limits, contracts, invoices, business lists and details,
// accounts, departments, business flow and notices.
#include <algorithm>
#include <cctype>
#include <list>

#include "engineimpl.h"
#include "gbk.h"
#include "hostparams.h"
#include "money.h"

namespace bankhost {
namespace {

// Maps each detail query code to the kind stored in details. at() throws std::out_of_range for any
// other code, and every code that Definitions routes to QryDetails has an entry here.
std::string DetailKind(const std::string& code) {
  static const std::map<std::string, const char*> kinds = {
      {"NTIVCINF", "IVCE"}, {"NTRCVINF", "RCV"}, {"NTOUPDST", "DSTE"}, {"NTOUPAGU", "AGUE"}, {"NTFNCINF", "FNC"},
      {"NTIVCIFB", "IVCI"}, {"NTPAYINF", "PAY"}, {"NTIMPDST", "DSTI"}, {"NTIMPAGU", "AGUI"}};
  return kinds.at(code);
}

// An 8-digit date or empty; anything else is refused.
std::string DateField(const Record& input, const std::string& name) {
  const std::string& value = FieldOf(input, name);
  if (value.empty()) return value;
  bool digits = value.size() == 8 && value.find_first_not_of("0123456789") == std::string::npos;
  // Only the form is checked: eight digits, with no calendar check.
  if (!digits) Refuse("NTER009", "日期格式错误:", name);
  return value;
}

std::string SideOf(const std::string& fcttag) {
  // The F variants fold into the same side. An empty result makes the side condition of the
  // queries match both sides.
  if (fcttag == "E" || fcttag == "EF") return "E";
  if (fcttag == "I" || fcttag == "IF") return "I";
  return "";
}

std::string FirstOf(const Record& input, std::initializer_list<const char*> names) {
  // Names are tried in order and the first non-empty value wins, so for {"SELNBR", "FCTVAL"} a
  // SELNBR that is given hides FCTVAL.
  for (const char* name : names) {
    const std::string& value = FieldOf(input, name);
    if (!value.empty()) return value;
  }
  return "";
}

}  // namespace

const std::map<std::string, TxDef>& EngineImpl::Definitions() {
  // Built once, on the first call. Each entry gives the input section, the output section, the
  // handler and a flag that is true only for Submit and Decide.
  static const std::map<std::string, TxDef> defs = [] {
    std::map<std::string, TxDef> d = {
        {"NTQRYFCT", {"NTQRYFCTX", "NTQRYFCTZ", &EngineImpl::QryLimits, false}},
        {"NTCONLT1", {"NTCONLSTX", "NTCONLT1Z", &EngineImpl::QryContracts, false}},
        {"NTCONLT2", {"NTCONLSTX", "NTCONLT2Z", &EngineImpl::QryContracts, false}},
        {"NTIVCLST", {"NTIVCLSTX", "NTIVCLSTZ", &EngineImpl::QryInvoiceList, false}},
        {"NTFCTCTL", {"NTBUSMODY", "NTOPRFCTZ", &EngineImpl::QryControl, false}},
        {"NTWAUFQY", {"NTFCTQRYY", "NTFCTQRYZ", &EngineImpl::QryPending, false}},
        {"NTWCLFQY", {"NTFCTQRYY", "NTFCTQRYZ", &EngineImpl::QryPending, false}},
        {"NTFCTQRY", {"NTFCTQRYY", "NTFCTQRYZ", &EngineImpl::QryPending, false}},
        {"NTIVCINF", {"NTFTSQRYX", "NTIVCIFSZ", &EngineImpl::QryDetails, false}},
        {"NTRCVINF", {"NTFTSQRYX", "NTRCVINFZ", &EngineImpl::QryDetails, false}},
        {"NTOUPDST", {"NTFTSQRYX", "NTOUPDSTZ", &EngineImpl::QryDetails, false}},
        {"NTOUPAGU", {"NTFTSQRYX", "NTOUPAGUZ", &EngineImpl::QryDetails, false}},
        {"NTFNCINF", {"NTFTSQRYX", "NTFNCINFZ", &EngineImpl::QryDetails, false}},
        {"NTIVCIFB", {"NTFTBQRYX", "NTIVCIFBZ", &EngineImpl::QryDetails, false}},
        {"NTPAYINF", {"NTFTBQRYX", "NTPAYINFZ", &EngineImpl::QryDetails, false}},
        {"NTIMPDST", {"NTFTBQRYX", "NTIMPDSTZ", &EngineImpl::QryDetails, false}},
        {"NTIMPAGU", {"NTFTBQRYX", "NTIMPAGUZ", &EngineImpl::QryDetails, false}},
        {"NTCUSACC", {"NTCUSACCX1", "NTCUSACCZ1", &EngineImpl::QryAccounts, false}},
        {"NTDPTNBR", {"NTMNUDSPX", "NTMNUDSPZ", &EngineImpl::QryDepartments, false}},
        {"NTFCTINF", {"NTFCTINFX", "", &EngineImpl::QryBusiness, false}},
        {"NTQBSHST", {"NTQBSHSTX", "NTQBSHSTZ", &EngineImpl::QryHistory, false}},
        {"NTNTCLST", {"NTNTCLSTX", "NTNTCLSTZ", &EngineImpl::QryNoticeList, false}},
        {"NTFCTAPP", {"NTFCTAPPX", "NTRTNFCTZ", &EngineImpl::Submit, true}},
        {"NTCHGFCT", {"NTCHGFCTX", "NTRTNFCTZ", &EngineImpl::Submit, true}},
        {"NTIVCTRS", {"NTFNTAPPX", "NTRTNFCTZ", &EngineImpl::Submit, true}},
        {"NTFNTAPP", {"NTFNTAPPX", "NTRTNFCTZ", &EngineImpl::Submit, true}},
        {"NTDBTNFG", {"NTFNTAPPX", "NTRTNFCTZ", &EngineImpl::Submit, true}},
        {"NTINDPAY", {"NTFNTAPPX", "NTRTNFCTZ", &EngineImpl::Submit, true}},
        {"NTFCTPAY", {"NTFNTAPPX", "NTRTNFCTZ", &EngineImpl::Submit, true}},
        {"NTFCTGRT", {"NTGRTREQX", "NTRTNFCTZ", &EngineImpl::Decide, true}},
    };
    for (const char* notice : {"NTOFTNFG", "NTOCGNFG", "NTDSTNFG", "NTAGUNFG", "NTATFNFG", "NTIFTNFG", "NTICGNFG",
                               "NTRCVIVC", "NTDLTNFG", "NTPAYNFG", "NTRCANFG", "NTRARNFG", "NTPDTNFG", "NTODTNFG"}) {
      // The answer section is named after the code; Dispatch adds it when empty.
      static std::list<std::string> names;
      // A std::list never moves its elements when it grows, so the c_str pointer stored for each
      // code stays valid after later push_backs. The lambda runs once, so each name is held once.
      names.push_back(std::string(notice) + "Z");
      d[notice] = {"NTFCTNFGX", names.back().c_str(), &EngineImpl::QryNotice, false};
    }
    return d;
  }();
  return defs;
}

size_t EngineImpl::Offset(const Tx& tx) {
  // CTNKEY is read as a plain record offset for the pages built in memory; an empty key means the
  // first page.
  const std::string& key = FieldOf(tx.input, "CTNKEY");
  if (key.empty()) return 0;
  // At most nine digits keeps std::stoul in range even where unsigned long has 32 bits.
  if (key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) {
    Refuse("NTER009", "续传位置错误:", "CTNKEY");
  }
  return static_cast<size_t>(std::stoul(key));
}

std::vector<std::string> EngineImpl::ResumeKey(const Tx& tx, std::initializer_list<bool> digitsOnly) {
  const std::string& key = FieldOf(tx.input, "CTNKEY");
  std::vector<std::string> parts;
  if (key.empty()) return parts;
  // Splits at every comma and keeps empty pieces: "A1," gives ["A1", ""].
  size_t start = 0;
  for (;;) {
    size_t comma = key.find(',', start);
    parts.push_back(key.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Each part is checked against its flag. A digit part holds 1 to 18 digits, so a later
  // std::stoll on it can't overflow. Any other part holds up to 64 letters or digits and may be
  // empty. A wrong number of parts is refused too.
  bool valid = parts.size() == digitsOnly.size();
  auto digits = digitsOnly.begin();
  for (size_t i = 0; valid && i < parts.size(); ++i, ++digits) {
    const std::string& part = parts[i];
    if (*digits) {
      valid = !part.empty() && part.size() <= 18 && part.find_first_not_of("0123456789") == std::string::npos;
    } else {
      valid = part.size() <= 64 &&
              std::all_of(part.begin(), part.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    }
  }
  if (!valid) Refuse("NTER009", "续传位置错误:", "CTNKEY");
  return parts;
}

// The continuation convention of the client's channel: while more records follow, the answer
// holds CLTDALCOD/DALCOD=Y and the input section again, with the next position in CTNKEY; the
// client sends that section back as its next request. The last page of a continued answer
// holds DALCOD=N; a single-page answer holds no CLTDALCOD.
void EngineImpl::Continue(Tx& tx, bool continued, bool more, const std::string& next) {
  // A single-page answer to a fresh request gets no continuation section at all.
  if (!more && !continued) return;
  tx.answer.Add("CLTDALCOD", Record{{"DALCOD", more ? "Y" : "N"}});
  if (!more) return;
  Record input = tx.input;
  // The client sends this copy back, so every filter of the first request carries over to the next
  // page.
  input["CTNKEY"] = next;
  tx.answer.Add(Definitions().at(tx.code).input, input);
}

void EngineImpl::Page(Tx& tx, Stmt& stmt, int limitIndex, int keyColumns, const std::string& output) {
  const size_t pageSize = static_cast<size_t>(options_.pageSize);
  // One row past the page is fetched only to learn whether more follow: with a page size of 20 the
  // statement may return 21 rows.
  stmt.Bind(limitIndex, options_.pageSize + 1);
  Records& records = tx.answer.Mutable(output);
  bool more = false;
  std::string last;
  while (stmt.Step()) {
    // The extra row sets more and is never added to the answer.
    if (records.size() == pageSize) {
      more = true;
      break;
    }
    records.push_back(RecordSet::ParseLine(stmt.Text(0)));
    // The key columns of the page's last row, joined with commas, become the next CTNKEY. They
    // must be columns 1..keyColumns and follow the statement's ORDER BY, as ResumeKey expects.
    // When exactly pageSize rows exist, no extra row arrives and more stays false.
    if (records.size() == pageSize) {
      for (int column = 1; column <= keyColumns; ++column) {
        if (column > 1) last += ',';
        last += stmt.Text(column);
      }
    }
  }
  Continue(tx, !FieldOf(tx.input, "CTNKEY").empty(), more, last);
}

void EngineImpl::Page(Tx& tx, const Records& all, const std::string& output) {
  size_t offset = Offset(tx);
  Records& records = tx.answer.Mutable(output);
  // Example with 45 records and a page size of 20: CTNKEY "20" copies records 20 to 39 and sends
  // "40" as the next key. An offset past the end gives an empty page with more false.
  size_t end = std::min(all.size(), offset + static_cast<size_t>(options_.pageSize));
  for (size_t i = offset; i < end; ++i) records.push_back(all[i]);
  Continue(tx, offset != 0, end < all.size(), std::to_string(end));
}

void EngineImpl::QryLimits(Tx& tx) {
  std::string fctval = FirstOf(tx.input, {"SELNBR", "FCTVAL"});
  std::string buyer = FieldOf(tx.input, "BUYNAM");
  // Lists export-side contracts only.
  Stmt stmt = db_.Prepare(
      "SELECT rec FROM contracts WHERE cltnbr = ?1 AND side = 'E' AND (?2 = '' OR fctval = ?2) ORDER BY connum");
  stmt.Bind(1, tx.caller.cltnbr).Bind(2, fctval);
  Records all;
  while (stmt.Step()) {
    Record rec = RecordSet::ParseLine(stmt.Text(0));
    // The buyer name is matched in code with GbkContains, so the whole filtered list is built
    // before it is paged by offset.
    if (GbkContains(FieldOf(rec, "BUYNAM"), buyer)) all.push_back(std::move(rec));
  }
  Page(tx, all, "NTQRYFCTZ");
}

void EngineImpl::QryContracts(Tx& tx) {
  std::string side = SideOf(FieldOf(tx.input, "FCTTAG"));
  Stmt stmt = db_.Prepare(
      "SELECT rec FROM contracts WHERE cltnbr = ?1 AND (?2 = '' OR side = ?2) AND (?3 = '' OR fctval = ?3) "
      "ORDER BY connum");
  stmt.Bind(1, tx.caller.cltnbr).Bind(2, side).Bind(3, FirstOf(tx.input, {"CUSCOD", "SELNBR"}));
  Records all;
  while (stmt.Step()) {
    Record rec = RecordSet::ParseLine(stmt.Text(0));
    // Only contracts whose EXTCOL is "A" are listed.
    if (FieldOf(rec, "EXTCOL") == "A") all.push_back(std::move(rec));
  }
  // The output section comes from the definition, so NTCONLT1 and NTCONLT2 each answer in their
  // own section.
  Page(tx, all, Definitions().at(tx.code).output);
}

void EngineImpl::QryInvoiceList(Tx& tx) {
  const std::string& connum = FieldOf(tx.input, "CONNUM");
  if (connum.empty()) Refuse("NTER002", "缺少字段:", "CONNUM");
  std::optional<bankhost::Record> contract = Contract(tx.caller.cltnbr, connum);
  if (!contract) Refuse("NTER010", "保理业务编号不存在:", connum);
  const std::string& enttyp = FieldOf(tx.input, "ENTTYP");
  // Financing needs a financeable amount left, the other uses of an invoice a balance.
  std::string amountField = enttyp == "2" ? "CRDAMT" : (enttyp.empty() || enttyp == "1" ? "" : "LEDAMT");
  // The limit's invoices in id order from details_limit; a continued request starts after the
  // last id it was given, so that a page reads only that page.
  std::vector<std::string> key = ResumeKey(tx, {true});
  // ENTTYP "2" filters on CRDAMT, an empty ENTTYP or "1" on nothing, and any other value on
  // LEDAMT, which record_money must find positive. Page binds the limit as ?5 and takes id, column
  // 1, as the next key.
  Stmt stmt = db_.Prepare(
      "SELECT rec, id FROM details INDEXED BY details_limit WHERE connum = ?1 AND cltnbr = ?2 "
      "AND kind IN ('IVCE', 'IVCI') AND (?3 = '' OR record_money(rec, ?3) > 0) AND id > ?4 ORDER BY id LIMIT ?5");
  stmt.Bind(1, connum).Bind(2, tx.caller.cltnbr).Bind(3, amountField);
  // With no key the lower bound for id is 0.
  stmt.Bind(4, key.empty() ? std::int64_t{0} : static_cast<std::int64_t>(std::stoll(key[0])));
  Page(tx, stmt, 5, 1, "NTIVCLSTZ");
}

void EngineImpl::QryControl(Tx& tx) {
  std::string busmod = FieldOf(tx.input, "BUSMOD");
  // "******" stands for every business mode and clears the filter.
  if (busmod == "******") busmod.clear();
  Stmt stmt =
      db_.Prepare("SELECT rec, fctval FROM fctacc WHERE cltnbr = ?1 AND (?2 = '' OR busmod = ?2) ORDER BY rowid");
  stmt.Bind(1, tx.caller.cltnbr).Bind(2, busmod);
  Records all;
  std::vector<std::string> seen;
  while (stmt.Step()) {
    std::string fctval = stmt.Text(1);
    // Keeps only the first record of each fctval in rowid order; the seen list is searched
    // linearly.
    if (std::find(seen.begin(), seen.end(), fctval) != seen.end()) continue;
    seen.push_back(fctval);
    all.push_back(RecordSet::ParseLine(stmt.Text(0)));
  }
  Page(tx, all, "NTOPRFCTZ");
}

namespace {

// The states of AUTSTR (three letters each) or the return flags of RTNSTR (one letter each), run
// together as the module sends them, as ",AUT,BNK," so that a state matches only a whole code:
// searched as it came, "AUTBNK" would also hold "TBN". A comma inside the text splits only its
// own piece, so no piece of full width can arise that was not sent.
std::string CodeList(const std::string& codes, size_t width) {
  std::string list = ",";
  // A short last piece stays as it is: "AUTB" with width 3 gives ",AUT,B,", and an empty text
  // gives ",".
  for (size_t at = 0; at < codes.size(); at += width) list += codes.substr(at, width) + ",";
  return list;
}

}  // namespace

void EngineImpl::QryPending(Tx& tx) {
  const Record& in = tx.input;
  // NTWAUFQY and NTWCLFQY are the waiting lists; they ignore AUTSTR and RTNSTR even when these are
  // sent.
  bool waiting = tx.code != "NTFCTQRY";
  // Presence, not content, turns the filter on: an AUTSTR sent empty binds "," and matches no
  // state.
  bool hasAutstr = in.count("AUTSTR") != 0 && !waiting;
  bool hasRtnstr = in.count("RTNSTR") != 0 && !waiting;
  // Newest first; a continued request starts after the last (trsdat, reqnbr) it was given.
  std::vector<std::string> key = ResumeKey(tx, {false, false});
  // ?11 passes every record that isn't FIN, and a FIN record only when its rtnflg is non-empty and
  // listed. ?13 limits the waiting lists to AUT records whose busmod the user may authorise ("A")
  // or operate ("O") according to perms. ?15, with the descending order, gives keyset paging. A
  // BUSCOD other than N33010 matches nothing.
  Stmt stmt = db_.Prepare(R"SQL(
    SELECT rec, trsdat, reqnbr FROM business
    WHERE cltnbr = ?1 AND (?2 = '' OR side = ?2) AND (?3 = '' OR trsdat >= ?3) AND (?4 = '' OR trsdat <= ?4)
      AND (?5 = '' OR enttyp = ?5) AND (?6 = '' OR yurref = ?6) AND (?7 = '' OR connum = ?7)
      AND (?8 = '' OR oprusr = ?8)
      AND (?9 = 0 OR instr(?10, ',' || reqsta || ',') > 0)
      AND (?11 = 0 OR reqsta <> 'FIN' OR (rtnflg <> '' AND instr(?12, ',' || rtnflg || ',') > 0))
      AND (?13 = '' OR (reqsta = 'AUT' AND busmod IN
            (SELECT busmod FROM perms WHERE usrnam = ?14 AND ((?13 = 'A' AND aut = 1) OR (?13 = 'O' AND opr = 1)))))
      AND (?15 = 0 OR (trsdat, reqnbr) < (?16, ?17))
      AND (?19 = '' OR ?19 = 'N33010')
    ORDER BY trsdat DESC, reqnbr DESC LIMIT ?18)SQL");
  stmt.Bind(1, tx.caller.cltnbr).Bind(2, SideOf(FieldOf(in, "FCTTAG")));
  stmt.Bind(3, DateField(in, "BEGDAT")).Bind(4, DateField(in, "ENDDAT"));
  stmt.Bind(5, FieldOf(in, "ENTTYP")).Bind(6, FieldOf(in, "YURREF")).Bind(7, FieldOf(in, "CONNUM"));
  stmt.Bind(8, FieldOf(in, "OPRLGN"));
  stmt.Bind(9, hasAutstr ? 1 : 0).Bind(10, CodeList(FieldOf(in, "AUTSTR"), 3));
  stmt.Bind(11, hasRtnstr ? 1 : 0).Bind(12, CodeList(FieldOf(in, "RTNSTR"), 1));
  // Other codes bind empty, which drops the permission condition.
  stmt.Bind(13, std::string(tx.code == "NTWAUFQY" ? "A" : (tx.code == "NTWCLFQY" ? "O" : "")));
  stmt.Bind(14, tx.caller.user);
  // The key parts are trsdat and reqnbr, both alphanumeric, matching the two key columns that Page
  // reads from columns 1 and 2.
  stmt.Bind(15, key.empty() ? 0 : 1).Bind(16, key.empty() ? std::string() : key[0]);
  stmt.Bind(17, key.empty() ? std::string() : key[1]);
  // Every business of this bank is of business code N33010.
  stmt.Bind(19, FieldOf(in, "BUSCOD"));
  Page(tx, stmt, 18, 2, "NTFCTQRYZ");
  // What the asking user decides by besides the record: who submitted it, and whether he did.
  std::map<std::string, std::string> aliases;
  // Runs over this page only. The aliases map caches UserAlias, so each distinct submitter is
  // looked up once per page.
  for (Record& record : tx.answer.Mutable("NTFCTQRYZ")) {
    const std::string& submitter = FieldOf(record, "OPRLGN");
    auto alias = aliases.find(submitter);
    if (alias == aliases.end()) alias = aliases.emplace(submitter, UserAlias(submitter)).first;
    record["OPRNAM"] = alias->second;
    record["OPRSLF"] = submitter == tx.caller.user ? "Y" : "N";
  }
}

void EngineImpl::QryDetails(Tx& tx) {
  const Record& in = tx.input;
  // Codes whose input section is NTFTSQRYX filter on seller number and buyer name; the others on
  // buyer, limit or seller number and on seller name.
  bool exportSide = Definitions().at(tx.code).input == std::string("NTFTSQRYX");
  std::string fctval = exportSide ? FirstOf(in, {"SELNBR", "FCTVAL"}) : FirstOf(in, {"BUYNBR", "FCTVAL", "SELNBR"});
  std::string party = exportSide ? FieldOf(in, "BUYNAM") : FieldOf(in, "SELNAM");
  std::string currency = FieldOf(in, "IVCCCY");
  std::string code = CurrencyCode(currency);
  // When CurrencyCode yields nothing for a given IVCCCY, the text is compared as given.
  if (!currency.empty() && code.empty()) code = currency;
  // Only the conditions given join the statement, so that the index on account and date
  // serves; every value stays a bound parameter.
  std::vector<std::string> values = {DetailKind(tx.code), tx.caller.cltnbr};
  std::string sql = "SELECT rec, dat, id FROM details WHERE kind = ?1 AND cltnbr = ?2";
  // Each given value takes the next parameter number. The gbk_contains fragment opens a call that
  // is closed after its placeholder, giving "gbk_contains(cpname, ?n)".
  auto condition = [&](const char* fragment, const std::string& value) {
    if (value.empty()) return;
    values.push_back(value);
    sql += std::string(" AND ") + fragment + " ?" + std::to_string(values.size());
    if (std::string(fragment).rfind("gbk_contains", 0) == 0) sql += ")";
  };
  condition("fctval =", fctval);
  condition("ccy =", code);
  condition("dat >=", DateField(in, "STADAT"));
  condition("dat <=", DateField(in, "ENDDAT"));
  condition("connum =", FieldOf(in, "CONNUM"));
  condition("gbk_contains(cpname,", party);
  // A continued request starts after the last (dat, id) it was given.
  std::vector<std::string> key = ResumeKey(tx, {false, true});
  // Example: with only FCTVAL and STADAT given, values hold kind, cltnbr, fctval and the date, and
  // the text reads "... AND fctval = ?3 AND dat >= ?4". keyIndex is then 5; a key adds "(dat, id)
  // > (?5, ?6)" and the limit becomes ?7, otherwise the limit is ?5.
  int keyIndex = static_cast<int>(values.size()) + 1;
  if (!key.empty()) {
    sql += " AND (dat, id) > (?" + std::to_string(keyIndex) + ", ?" + std::to_string(keyIndex + 1) + ")";
  }
  int limitIndex = key.empty() ? keyIndex : keyIndex + 2;
  sql += " ORDER BY dat, id LIMIT ?" + std::to_string(limitIndex);
  Stmt stmt = db_.Prepare(sql);
  for (size_t i = 0; i < values.size(); ++i) stmt.Bind(static_cast<int>(i + 1), values[i]);
  // The id part passed ResumeKey's digit check, so std::stoll gets 1 to 18 digits.
  if (!key.empty()) stmt.Bind(keyIndex, key[0]).Bind(keyIndex + 1, static_cast<std::int64_t>(std::stoll(key[1])));
  // Key columns 1 and 2 are dat and id, in the same order that the resume condition compares.
  Page(tx, stmt, limitIndex, 2, Definitions().at(tx.code).output);
}

void EngineImpl::QryAccounts(Tx& tx) {
  Stmt stmt = db_.Prepare("SELECT rec FROM cusacc WHERE cltnbr = ?1 AND (?2 = '' OR bbknbr = ?2) ORDER BY rowid");
  stmt.Bind(1, tx.caller.cltnbr).Bind(2, FieldOf(tx.input, "BBKNBR"));
  Records all;
  while (stmt.Step()) all.push_back(RecordSet::ParseLine(stmt.Text(0)));
  Page(tx, all, "NTCUSACCZ1");
}

void EngineImpl::QryDepartments(Tx& tx) {
  // TABNAM wins over MNUTYP.
  std::string table = FirstOf(tx.input, {"TABNAM", "MNUTYP"});
  std::string parent;
  // SYDPTNBR needs a parent branch. An empty table name or SYBBKNBR lists the rows whose parent is
  // empty, and any other table name is refused.
  if (table == "SYDPTNBR") {
    parent = FirstOf(tx.input, {"BBKNBR", "MNUCOD"});
    if (parent.empty()) Refuse("NTER002", "缺少字段:", "BBKNBR");
  } else if (!table.empty() && table != "SYBBKNBR") {
    Refuse("NTER009", "参数表名错误:", "TABNAM");
  }
  Stmt stmt = db_.Prepare("SELECT rec FROM depts WHERE parent = ?1 ORDER BY mnucod");
  stmt.Bind(1, parent);
  Records all;
  while (stmt.Step()) all.push_back(RecordSet::ParseLine(stmt.Text(0)));
  Page(tx, all, "NTMNUDSPZ");
}

void EngineImpl::QryBusiness(Tx& tx) {
  static const std::map<std::string, std::string> sections = {
      {"313", "NTFCTIF1Z"}, {"318", "NTFCTIF2Z"}, {"1", "NTFCTIF3Z"}, {"2", "NTFCTIF4Z"},
      {"18", "NTFCTIF5Z"},  {"22", "NTFCTIF6Z"},  {"32", "NTFCTIF7Z"}};
  const std::string& reqnbr = FieldOf(tx.input, "REQNBR");
  if (reqnbr.empty()) Refuse("NTER002", "缺少字段:", "REQNBR");
  // Only a business stored under the caller's client number is found.
  Stmt stmt = db_.Prepare("SELECT rec, enttyp FROM business WHERE reqnbr = ?1 AND cltnbr = ?2");
  stmt.Bind(1, reqnbr).Bind(2, tx.caller.cltnbr);
  if (!stmt.Step()) Refuse("NTER006", "业务不存在:", reqnbr);
  std::string enttyp = stmt.Text(1);
  // sections.at throws std::out_of_range for an enttyp outside the seven listed.
  tx.answer.Add(sections.at(enttyp), RecordSet::ParseLine(stmt.Text(0)));
  Stmt rows = db_.Prepare("SELECT rec FROM busrows WHERE reqnbr = ?1 ORDER BY seq");
  rows.Bind(1, reqnbr);
  // The business and all its rows are answered at once, without paging.
  const char* rowSection = enttyp == "318" ? "NTBFRFCTZ" : "NTFCTIVCZ";
  while (rows.Step()) tx.answer.Add(rowSection, RecordSet::ParseLine(rows.Text(0)));
  // Creates the row section even when there are no rows, so it appears in the answer for every
  // type except 313.
  if (enttyp != "313") tx.answer.Mutable(rowSection);
}

void EngineImpl::QryHistory(Tx& tx) {
  const std::string& reqnbr = FieldOf(tx.input, "REQNBR");
  if (reqnbr.empty()) Refuse("NTER002", "缺少字段:", "REQNBR");
  // Ownership is checked on business first, since flow rows are looked up by reqnbr alone.
  Stmt owner = db_.Prepare("SELECT 1 FROM business WHERE reqnbr = ?1 AND cltnbr = ?2");
  owner.Bind(1, reqnbr).Bind(2, tx.caller.cltnbr);
  if (!owner.Step()) Refuse("NTER006", "业务不存在:", reqnbr);
  Stmt stmt = db_.Prepare("SELECT rec FROM flow WHERE reqnbr = ?1 ORDER BY seq");
  stmt.Bind(1, reqnbr);
  Records all;
  while (stmt.Step()) all.push_back(RecordSet::ParseLine(stmt.Text(0)));
  Page(tx, all, "NTQBSHSTZ");
}

void EngineImpl::QryNotice(Tx& tx) {
  const std::string& trxnbr = FieldOf(tx.input, "TRXNBR");
  if (trxnbr.empty()) Refuse("NTER002", "缺少字段:", "TRXNBR");
  // Matches the output name that Definitions stores for each notice code.
  std::string output = tx.code + "Z";
  Stmt stmt = db_.Prepare("SELECT rec FROM notices WHERE trxnbr = ?1 AND code = ?2 AND cltnbr = ?3");
  stmt.Bind(1, trxnbr).Bind(2, tx.code).Bind(3, tx.caller.cltnbr);
  if (!stmt.Step()) Refuse("NTER006", "通知不存在:", trxnbr);
  Record header = RecordSet::ParseLine(stmt.Text(0));
  // Lines are keyed by trxnbr and code only; the header query above already tied the notice to the
  // caller.
  Stmt lines = db_.Prepare("SELECT rec FROM notlines WHERE trxnbr = ?1 AND code = ?2 ORDER BY seq");
  lines.Bind(1, trxnbr).Bind(2, tx.code);
  Records all;
  while (lines.Step()) all.push_back(RecordSet::ParseLine(lines.Text(0)));
  // Without _LIST=Y the header alone is the answer and the lines read above go unused. With it,
  // the lines are paged and the header is left out.
  if (FieldOf(header, "_LIST") != "Y") {
    tx.answer.Add(output, header);
    return;
  }
  Page(tx, all, output);
}

void EngineImpl::QryNoticeList(Tx& tx) {
  static const std::map<std::string, std::pair<const char*, const char*>> types = {
      {"NTOFTNFG", {"E01", "出口保理额度核准通知"}},     {"NTOCGNFG", {"E02", "出口保理额度变更通知"}},
      {"NTDSTNFG", {"E03", "出口保理报价调整通知"}},     {"NTAGUNFG", {"E04", "出口保理争议通知"}},
      {"NTATFNFG", {"E05", "出口保理反转让通知"}},       {"NTIFTNFG", {"I01", "进口保理额度核准通知"}},
      {"NTICGNFG", {"I02", "进口保理额度变更通知"}},     {"NTRCVIVC", {"I03", "进口保理发票转入通知"}},
      {"NTDLTNFG", {"I04", "进口保理贷项清单通知"}},     {"NTPAYNFG", {"I05", "进口保理直接付款通知"}},
      {"NTRCANFG", {"I06", "进口保理争议通知"}},         {"NTRARNFG", {"I07", "进口保理争议答复通知"}},
      {"NTPDTNFG", {"I08", "进口保理应收账款付款通知"}}, {"NTODTNFG", {"I09", "进口保理逾期催收通知"}}};
  // Newest first by when the bank wrote them: the seed's numbers and the booked ones differ in form.
  Stmt stmt = db_.Prepare("SELECT trxnbr, code, rec FROM notices WHERE cltnbr = ?1 ORDER BY rowid DESC");
  stmt.Bind(1, tx.caller.cltnbr);
  Records all;
  while (stmt.Step()) {
    // Codes that aren't in the table are skipped.
    auto type = types.find(stmt.Text(1));
    if (type == types.end()) continue;
    Record rec = RecordSet::ParseLine(stmt.Text(2));
    // Each entry takes NTCDAT and CONNUM from the stored header and its type code and name from
    // the table; BUSCOD is always N33010.
    all.push_back({{"TRXNBR", stmt.Text(0)},
                   {"INTTY1", type->second.first},
                   {"NTCDAT", FieldOf(rec, "NTCDAT")},
                   {"NTCNAM", Gbk(type->second.second)},
                   {"CONNUM", FieldOf(rec, "CONNUM")},
                   {"BUSCOD", "N33010"}});
  }
  Page(tx, all, "NTNTCLSTZ");
}

}  // namespace bankhost
