// Submissions and decisions: a submission stores the business with its rows and waits for the
// customer's approver (AUT); approval passes it to the bank (BNK, NTE), whose own checks end it
// FIN with S or F; rejection ends it FIN/R, cancellation FIN/C.
#include <algorithm>
#include <ctime>

#include "engineimpl.h"
#include "gbk.h"
#include "hostparams.h"
#include "money.h"

namespace bankhost {
namespace {

// Describes one submission code. enttyp goes into ENTTYP, and side goes into FCTTAG and must match
// the contract's FCTTAG. rows names the request section the invoice rows are read from. amount
// names the field of each row that is checked and summed.
struct Kind {
  const char* enttyp;
  const char* side;
  const char* rows;    // section of the invoice rows, or nullptr
  const char* amount;  // the amount each row must carry
};

// Unknown codes make map::at throw std::out_of_range, which is not a BankError. For example,
// "NTIVCTRS" yields enttyp "1" on side E, with rows from NTIVCDTAX whose IVCAMT is checked.
const Kind& KindOf(const std::string& code) {
  static const std::map<std::string, Kind> kinds = {
      {"NTFCTAPP", {"313", "E", nullptr, nullptr}},     {"NTCHGFCT", {"318", "E", "NTBFRFCTX", nullptr}},
      {"NTIVCTRS", {"1", "E", "NTIVCDTAX", "IVCAMT"}},  {"NTFNTAPP", {"2", "E", "NTFNCIVCX", "IVCLON"}},
      {"NTDBTNFG", {"18", "E", "NTDBTNFGX", "DOCAMT"}}, {"NTINDPAY", {"22", "E", "NTINDPAYX", "ORIAMT"}},
      {"NTFCTPAY", {"32", "I", "NTFCTPAYX", "PAYAMT"}}};
  return kinds.at(code);
}

// The record without the client's display fields, which the bank does not keep.
Record Plain(const Record& record) {
  Record plain;
  for (const auto& [name, value] : record) {
    // rfind at position 0 tests only for the prefix: "C_NAME" is dropped, while "CONNUM" is kept.
    if (name.rfind("C_", 0) != 0) plain[name] = value;
  }
  return plain;
}

// Checks the names in the order given and refuses at the first one that is absent or empty; a
// field sent with an empty value counts as missing.
void Require(const Record& record, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (FieldOf(record, name).empty()) Refuse("NTER002", "缺少字段:", name);
  }
}

std::string Time6() {
  // Keeps the characters after the first eight of Now14's text; with fourteen characters, that
  // leaves six.
  std::string now = Now14();
  return now.substr(8);
}

}  // namespace

// Reads one amount field and refuses it when it is missing, unreadable, out of range, finer than
// the currency's unit, or not above zero. It returns the value read, which callers reformat with
// FormatMoney.
Money PositiveAmount(const Record& record, const char* name, const std::string& currency) {
  const std::string& text = FieldOf(record, name);
  if (text.empty()) Refuse("NTER002", "缺少字段:", name);
  AmountRead read = ReadAmount(text);
  switch (read.status) {
    case AmountText::Ok:
      break;
    case AmountText::OutOfRange:
      Refuse("NTER009", "金额超出范围:", name);
    case AmountText::TooPrecise:
      // Setting the value to 1 makes the whole-units check below refuse it. The message is then
      // the currency's decimals message, not a format error.
      read.value = 1;  // a fraction finer than any currency's unit
      break;
    case AmountText::Malformed:
      Refuse("NTER009", "金额格式错误:", name);
  }
  if (!IsWholeUnits(read.value, currency)) {
    // Currencies with no decimals get the "no fractions" message; all others get the "at most two
    // decimals" one.
    Refuse("NTER009", CurrencyDecimals(currency) == 0 ? "日元金额不能有小数:" : "金额最多两位小数:", name);
  }
  // This runs after the unit check, so "0.001" is refused for its decimals, while "0" and
  // negatives are refused here.
  if (read.value <= 0) Refuse("NTER009", "金额必须大于零:", name);
  return read.value;
}

// approver selects the aut permission and otherwise the opr permission. Any matching row grants
// the role.
bool EngineImpl::HasRole(const Caller& caller, const std::string& busmod, bool approver) {
  Stmt stmt = db_.Prepare(approver ? "SELECT 1 FROM perms WHERE usrnam = ?1 AND busmod = ?2 AND aut = 1"
                                   : "SELECT 1 FROM perms WHERE usrnam = ?1 AND busmod = ?2 AND opr = 1");
  stmt.Bind(1, caller.user).Bind(2, busmod);
  return stmt.Step();
}

std::optional<bankhost::Record> EngineImpl::Contract(const std::string& cltnbr, const std::string& connum) {
  // The contract must belong to cltnbr. Another customer's contract number gives nullopt, the same
  // as an unknown one.
  Stmt stmt = db_.Prepare("SELECT rec FROM contracts WHERE connum = ?1 AND cltnbr = ?2");
  stmt.Bind(1, connum).Bind(2, cltnbr);
  if (!stmt.Step()) return std::nullopt;
  return RecordSet::ParseLine(stmt.Text(0));
}

void EngineImpl::SaveRec(const char* table, const char* keyColumn, const std::string& key,
                         const bankhost::Record& rec) {
  // table and keyColumn become part of the SQL text rather than bound parameters; the callers here
  // pass fixed literals.
  Stmt stmt = db_.Prepare(std::string("UPDATE ") + table + " SET rec = ?1 WHERE " + keyColumn + " = ?2");
  stmt.Bind(1, RecordSet::LineOf(rec)).Bind(2, key).Run();
}

std::optional<EngineImpl::Detail> EngineImpl::Invoice(const std::string& cltnbr, const std::string& connum,
                                                      const std::string& ivcnbr) {
  // Only invoice details of kind IVCE or IVCI match. The row id is returned so UpdateDetail can
  // rewrite that same row.
  Stmt stmt = db_.Prepare(
      "SELECT id, rec FROM details WHERE connum = ?1 AND ivcnbr = ?2 AND cltnbr = ?3 AND kind IN ('IVCE', 'IVCI')");
  stmt.Bind(1, connum).Bind(2, ivcnbr).Bind(3, cltnbr);
  if (!stmt.Step()) return std::nullopt;
  return Detail{stmt.Int(0), RecordSet::ParseLine(stmt.Text(1))};
}

void EngineImpl::UpdateDetail(const Detail& detail) {
  // Rewrites only the stored record; the columns InsertDetail filled at insert time keep their old
  // values.
  Stmt stmt = db_.Prepare("UPDATE details SET rec = ?1 WHERE id = ?2");
  stmt.Bind(1, RecordSet::LineOf(detail.rec)).Bind(2, detail.id).Run();
}

void EngineImpl::InsertDetail(const std::string& kind, const std::string& cltnbr, const std::string& fctval,
                              const bankhost::Record& rec, const std::string& dateField,
                              const std::string& partyField) {
  // The indexed columns are copied out of rec once, here. dateField and partyField choose which
  // record fields fill dat and cpname.
  Stmt stmt = db_.Prepare(
      "INSERT INTO details(kind, cltnbr, fctval, connum, ivcnbr, ccy, dat, cpname, rec) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  stmt.Bind(1, kind).Bind(2, cltnbr).Bind(3, fctval).Bind(4, FieldOf(rec, "CONNUM")).Bind(5, FieldOf(rec, "IVCNBR"));
  stmt.Bind(6, FieldOf(rec, "IVCCCY")).Bind(7, FieldOf(rec, dateField)).Bind(8, FieldOf(rec, partyField));
  stmt.Bind(9, RecordSet::LineOf(rec)).Run();
}

void EngineImpl::Notify(const std::string& cltnbr, const std::string& code, bankhost::Record rec,
                        const Records& lines) {
  static const std::vector<std::string> single = {"NTOFTNFG", "NTOCGNFG", "NTDSTNFG", "NTIFTNFG", "NTICGNFG"};
  // A TRXNBR given by the caller is kept; otherwise a new "NT" number is drawn. rec is a copy, so
  // the caller's record is unchanged.
  std::string trxnbr = FieldOf(rec, "TRXNBR");
  if (trxnbr.empty()) trxnbr = NextNumber("TRXNBR", "NT");
  rec["TRXNBR"] = trxnbr;
  if (FieldOf(rec, "NTCDAT").empty()) rec["NTCDAT"] = Today();
  // Every code outside the single list is marked as a list notice with _LIST=Y.
  bool list = std::find(single.begin(), single.end(), code) == single.end();
  if (list) rec["_LIST"] = "Y";
  Stmt stmt = db_.Prepare("INSERT INTO notices VALUES(?1, ?2, ?3, ?4)");
  stmt.Bind(1, trxnbr).Bind(2, code).Bind(3, cltnbr).Bind(4, RecordSet::LineOf(rec)).Run();
  int seq = 0;
  // Lines are numbered 1, 2, 3 in the order given, and each is stamped with the notice's TRXNBR.
  for (Record line : lines) {
    line["TRXNBR"] = trxnbr;
    Stmt insert = db_.Prepare("INSERT INTO notlines VALUES(?1, ?2, ?3, ?4)");
    insert.Bind(1, trxnbr).Bind(2, code).Bind(3, ++seq).Bind(4, RecordSet::LineOf(line)).Run();
  }
}

std::string EngineImpl::UserAlias(const std::string& user) {
  Stmt stmt = db_.Prepare("SELECT info FROM users WHERE usrnam = ?1");
  stmt.Bind(1, user);
  // An unknown user falls back to the login name itself. A known user without USRALS gives an
  // empty alias.
  if (!stmt.Step()) return user;
  return FieldOf(RecordSet::ParseLine(stmt.Text(0)), "USRALS");
}

void EngineImpl::AddFlow(const std::string& reqnbr, Record step) {
  Stmt count = db_.Prepare("SELECT count(*) FROM flow WHERE reqnbr = ?1");
  count.Bind(1, reqnbr).Step();
  // Steps are numbered by counting the existing ones. A submission approved and booked gets 1
  // (submit), 2 (approve), 3 (NTE) and 4 (FIN).
  std::int64_t seq = count.Int(0) + 1;
  step["REQNBR"] = reqnbr;
  step["SEQNBR"] = std::to_string(seq);
  step["OPRDAT"] = Today();
  step["OPRTIM"] = Time6();
  Stmt stmt = db_.Prepare("INSERT INTO flow VALUES(?1, ?2, ?3)");
  stmt.Bind(1, reqnbr).Bind(2, seq).Bind(3, RecordSet::LineOf(step)).Run();
}

void EngineImpl::SetState(const std::string& reqnbr, const std::string& reqsta, const std::string& rtnflg) {
  Stmt read = db_.Prepare("SELECT rec FROM business WHERE reqnbr = ?1");
  read.Bind(1, reqnbr).Step();
  // The state is written both to the columns and inside the stored record, so queries on either
  // see the same REQSTA and RTNFLG.
  Record rec = RecordSet::ParseLine(read.Text(0));
  rec["REQSTA"] = reqsta;
  rec["RTNFLG"] = rtnflg;
  Stmt stmt = db_.Prepare("UPDATE business SET reqsta = ?1, rtnflg = ?2, rec = ?3 WHERE reqnbr = ?4");
  stmt.Bind(1, reqsta).Bind(2, rtnflg).Bind(3, RecordSet::LineOf(rec)).Bind(4, reqnbr).Run();
}

// A business is live until it ends without effect (rejected, cancelled, failed, expired); a
// second live one under the same reference is refused, so that a request sent again after a lost
// answer can never be booked twice.
void EngineImpl::RefuseRepeatedReference(const std::string& cltnbr, const std::string& yurref) {
  Stmt stmt = db_.Prepare(
      "SELECT reqnbr FROM business WHERE cltnbr = ?1 AND yurref = ?2 "
      "AND NOT (reqsta = 'FIN' AND rtnflg IN ('R', 'C', 'F', 'D')) ORDER BY reqnbr LIMIT 1");
  stmt.Bind(1, cltnbr).Bind(2, yurref);
  // The message names the reference and the lowest request number holding it.
  if (stmt.Step()) Refuse("NTER017", "业务参考号已有在办业务:", yurref + " " + stmt.Text(0));
}

// A submission that handles a business again (再经办) names it in ORGREQ: it must be this
// customer's business of the same type that ended without success, and it is handled again once
// only, so that the same business cannot be submitted twice that way.
void EngineImpl::RefuseSecondHandling(const std::string& cltnbr, const std::string& original,
                                      const std::string& enttyp) {
  Stmt stmt = db_.Prepare("SELECT enttyp, reqsta, rtnflg, rec FROM business WHERE reqnbr = ?1 AND cltnbr = ?2");
  stmt.Bind(1, original).Bind(2, cltnbr);
  if (!stmt.Step()) Refuse("NTER006", "业务不存在:", original);
  if (stmt.Text(0) != enttyp) Refuse("NTER009", "再经办的交易类型不符:", original);
  // For example, FIN/S or AUT is refused here, while FIN/R or FIN/C may be handled again.
  if (stmt.Text(1) != "FIN" || stmt.Text(2) == "S") Refuse("NTER008", "业务未失败结束，不能再经办:", original);
  const std::string again = FieldOf(RecordSet::ParseLine(stmt.Text(3)), "RHDREQ");
  // RHDREQ is set by Submit on the original once the new business is stored, so a second attempt
  // stops here.
  if (!again.empty()) Refuse("NTER018", "该业务已再经办:", original + " " + again);
}

void EngineImpl::Submit(Tx& tx) {
  const Kind& kind = KindOf(tx.code);
  Record header = Plain(tx.input);
  // Every check comes before the first insert, so a refused submission writes nothing.
  Require(header, {"BUSMOD", "YURREF"});
  // size() counts bytes, so the 30 limit applies to the encoded text, not to characters.
  if (FieldOf(header, "YURREF").size() > 30) Refuse("NTER003", "字段过长:", "YURREF");
  if (!HasRole(tx.caller, FieldOf(header, "BUSMOD"), false))
    Refuse("NTER005", "无经办权限:", FieldOf(header, "BUSMOD"));

  Records rows;
  if (kind.rows != nullptr) {
    for (const Record& row : tx.request.Section(kind.rows)) rows.push_back(Plain(row));
    if (rows.empty()) Refuse("NTER002", "缺少明细段:", kind.rows);
  }
  std::string enttyp = kind.enttyp;
  // Enttyp 313 has no contract. Instead, SELNBR must be one of the caller's factoring accounts,
  // and the currency comes from INVCCY.
  if (enttyp == "313") {
    Require(header, {"SELNBR", "BUYNAM"});
    Stmt own = db_.Prepare("SELECT 1 FROM fctacc WHERE cltnbr = ?1 AND fctval = ?2");
    own.Bind(1, tx.caller.cltnbr).Bind(2, FieldOf(header, "SELNBR"));
    if (!own.Step()) Refuse("NTER010", "客户号不存在:", FieldOf(header, "SELNBR"));
    std::string currency = CurrencyCode(FieldOf(header, "INVCCY"));
    // If CurrencyCode maps INVCCY to nothing, INVCCY is kept as it was sent.
    header["CCYNBR"] = currency.empty() ? FieldOf(header, "INVCCY") : currency;
    Money requested = PositiveAmount(header, "REQAMT", FieldOf(header, "CCYNBR"));
    header["REQAMT"] = FormatMoney(requested, FieldOf(header, "CCYNBR"));
    header["OPPNAM"] = FieldOf(header, "BUYNAM");
    header["IMPNAM"] = FieldOf(header, "FCTNAM");
    header["BUSDSC"] = HostParamValue("NCBLTTYP", FieldOf(header, "BLTYPE"));
    header["TRSAMT"] = FormatMoney(requested, FieldOf(header, "CCYNBR"));
  } else {
    Require(header, {"CONNUM"});
    std::optional<bankhost::Record> contract = Contract(tx.caller.cltnbr, FieldOf(header, "CONNUM"));
    // A contract on the other side is refused with the same message as a missing one.
    if (!contract || FieldOf(*contract, "FCTTAG") != kind.side)
      Refuse("NTER010", "保理业务编号不存在:", FieldOf(header, "CONNUM"));
    // On side E the counterparty is the contract's buyer; otherwise it is the seller.
    header["OPPNAM"] = FieldOf(*contract, kind.side == std::string("E") ? "BUYNAM" : "SELNAM");
    header["IMPNAM"] = FieldOf(*contract, "IMPNAM");
    header["BUSDSC"] = FieldOf(*contract, "BUSDSC");
    header["CCYNBR"] = FieldOf(*contract, "CONCCY");
    header["RBCHID"] = FieldOf(*contract, "RBCHID");
    // The contract's SELNBR is used only when the request gave none.
    if (FieldOf(header, "SELNBR").empty()) header["SELNBR"] = FieldOf(*contract, "SELNBR");
    const std::string currency = FieldOf(header, "CCYNBR");
    // For 318, the amount is APPCCL, and its rows are stored without amount or invoice-number
    // checks.
    if (enttyp == "318") {
      header["APPCCL"] = FormatMoney(PositiveAmount(header, "APPCCL", currency), currency);
      header["TRSAMT"] = header["APPCCL"];
    } else {
      // TRSAMT is the checked sum of the row amounts. For example, rows of 100.25 and 101.25 give
      // 201.50, and AddMoney's failure on overflow refuses the batch.
      Money total = 0;
      std::vector<std::string> seen;
      for (Record& row : rows) {
        Require(row, {"IVCNBR"});
        Money amount = PositiveAmount(row, kind.amount, currency);
        // The bank keeps the amount it read, in its exact form, never the text as sent.
        row[kind.amount] = FormatMoney(amount, currency);
        std::optional<Money> sum = AddMoney(total, amount);
        if (!sum) Refuse("NTER009", "金额合计超出范围:", kind.amount);
        total = *sum;
        // A duplicate is found only after the row's amount has passed, so a row with both faults
        // reports its amount.
        if (std::find(seen.begin(), seen.end(), FieldOf(row, "IVCNBR")) != seen.end()) {
          Refuse("NTER009", "发票号重复:", FieldOf(row, "IVCNBR"));
        }
        seen.push_back(FieldOf(row, "IVCNBR"));
      }
      header["TRSAMT"] = FormatMoney(total, currency);
    }
  }
  // These history checks run last, after all field checks have passed.
  RefuseRepeatedReference(tx.caller.cltnbr, FieldOf(header, "YURREF"));
  const std::string original = FieldOf(header, "ORGREQ");
  if (!original.empty()) RefuseSecondHandling(tx.caller.cltnbr, original, enttyp);

  std::string reqnbr = NextNumber("REQNBR", "FR");
  header["REQNBR"] = reqnbr;
  header["REQSTA"] = "AUT";
  header["RTNFLG"] = "";
  header["ENTTYP"] = enttyp;
  header["FCTTAG"] = kind.side;
  header["BUSCOD"] = "N33010";
  header["TRSDAT"] = Today();
  header["OPRLGN"] = tx.caller.user;
  Stmt stmt = db_.Prepare("INSERT INTO business VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 'AUT', '', ?8, ?9, ?10)");
  stmt.Bind(1, reqnbr).Bind(2, tx.caller.cltnbr).Bind(3, std::string(kind.side)).Bind(4, enttyp);
  stmt.Bind(5, FieldOf(header, "BUSMOD")).Bind(6, tx.caller.user).Bind(7, FieldOf(header, "TRSDAT"));
  stmt.Bind(8, FieldOf(header, "YURREF")).Bind(9, FieldOf(header, "CONNUM")).Bind(10, RecordSet::LineOf(header));
  stmt.Run();
  // Marking the original with RHDREQ makes RefuseSecondHandling refuse any later re-handling of
  // it.
  if (!original.empty()) {
    // The business handled again names the one that now stands for it.
    Stmt read = db_.Prepare("SELECT rec FROM business WHERE reqnbr = ?1");
    read.Bind(1, original).Step();
    Record handled = RecordSet::ParseLine(read.Text(0));
    handled["RHDREQ"] = reqnbr;
    SaveRec("business", "reqnbr", original, handled);
  }
  int seq = 0;
  // Rows are numbered from 1 in request order; Execute reads them back in that order.
  for (const Record& row : rows) {
    Stmt insert = db_.Prepare("INSERT INTO busrows VALUES(?1, ?2, ?3)");
    insert.Bind(1, reqnbr).Bind(2, ++seq).Bind(3, RecordSet::LineOf(row)).Run();
  }
  AddFlow(reqnbr, {{"LGNNAM", tx.caller.user},
                   {"USRNAM", UserAlias(tx.caller.user)},
                   {"USRREL", "S"},
                   {"OPRCHN", "NET"},
                   {"OPRALS", Gbk("经办")},
                   {"GRTDSP", ""},
                   {"OPRNAR", Gbk("提交申请")},
                   {"REQSTA", "AUT"}});
  tx.answer.Add("NTRTNFCTZ", Record{{"REQNBR", reqnbr},
                                    {"REQSTS", "AUT"},
                                    {"RTNFLG", ""},
                                    {"YURREF", FieldOf(header, "YURREF")},
                                    {"ERRTXT", ""}});
}

void EngineImpl::Decide(Tx& tx) {
  // Each request is decided on its own, and its BankError is reported in its own answer record, so
  // one refusal does not stop the others.
  for (const Record& request : tx.request.Section("NTGRTREQX")) {
    tx.answer.Add("NTRTNFCTZ", DecideOne(tx.caller, request));
  }
}

Record EngineImpl::DecideOne(const Caller& caller, const Record& request) {
  const std::string& reqnbr = FieldOf(request, "REQNBR");
  const std::string& flag = FieldOf(request, "GRTFLG");
  Record result{{"REQNBR", reqnbr}, {"REQSTS", ""}, {"RTNFLG", ""}, {"ERRTXT", ""}};
  Stmt stmt = db_.Prepare("SELECT busmod, oprusr, reqsta, rtnflg FROM business WHERE reqnbr = ?1 AND cltnbr = ?2");
  stmt.Bind(1, reqnbr).Bind(2, caller.cltnbr);
  try {
    if (!stmt.Step()) Refuse("NTER006", "业务不存在:", reqnbr);
    // The stored state is copied into the answer before the checks, so a refused decision still
    // reports where the business stands.
    result["REQSTS"] = stmt.Text(2);
    result["RTNFLG"] = stmt.Text(3);
    std::string busmod = stmt.Text(0);
    if (flag != "Y" && flag != "N" && flag != "C") Refuse("NTER009", "审批标志错误:", "GRTFLG");
    if (stmt.Text(2) != "AUT") Refuse("NTER008", "业务不在待审批状态:", reqnbr);
    bool cancel = flag == "C";
    // Cancelling needs the operator role, while Y and N need the approver role.
    if (!HasRole(caller, busmod, !cancel)) Refuse("NTER005", cancel ? "无经办权限:" : "无审批权限:", busmod);
    // The submitter may cancel their own business but may not approve or reject it.
    if (!cancel && stmt.Text(1) == caller.user) Refuse("NTER007", "不能审批本人经办的业务:", reqnbr);
    Record step{{"LGNNAM", caller.user},
                {"USRNAM", UserAlias(caller.user)},
                {"USRREL", "S"},
                {"OPRCHN", "NET"},
                {"GRTDSP", FieldOf(request, "GRTDSP")}};
    if (cancel) {
      step["OPRALS"] = Gbk("撤销");
      step["OPRNAR"] = Gbk("经办人撤销");
      step["REQSTA"] = "FIN";
      AddFlow(reqnbr, step);
      SetState(reqnbr, "FIN", "C");
    } else if (flag == "N") {
      step["OPRALS"] = Gbk("审批");
      step["OPRNAR"] = Gbk("审批人否决");
      step["REQSTA"] = "FIN";
      AddFlow(reqnbr, step);
      SetState(reqnbr, "FIN", "R");
    } else {
      step["OPRALS"] = Gbk("审批");
      step["OPRNAR"] = Gbk("审批通过");
      step["REQSTA"] = "BNK";
      AddFlow(reqnbr, step);
      SetState(reqnbr, "BNK", "");
      // Execute fills the final state into result. The early return keeps the lines below from
      // overwriting it with FIN and R.
      Execute(reqnbr, caller, FieldOf(request, "GRTDSP"), result);
      return result;
    }
    result["REQSTS"] = "FIN";
    result["RTNFLG"] = cancel ? "C" : "R";
  } catch (const BankError& error) {
    result["ERRTXT"] = error.what();
  }
  return result;
}

// The bank's own processing of approved business: it accepts (NTE), checks and books it.
void EngineImpl::Execute(const std::string& reqnbr, const Caller&, const std::string&, Record& result) {
  AddFlow(reqnbr, {{"LGNNAM", "BANK"},
                   {"USRNAM", "BANK"},
                   {"USRREL", "B"},
                   {"OPRCHN", "SYS"},
                   {"OPRALS", Gbk("银行受理")},
                   {"OPRNAR", Gbk("银行受理")},
                   {"GRTDSP", ""},
                   {"REQSTA", "NTE"}});
  SetState(reqnbr, "NTE", "");
  Stmt read = db_.Prepare("SELECT rec, cltnbr FROM business WHERE reqnbr = ?1");
  read.Bind(1, reqnbr).Step();
  Record business = RecordSet::ParseLine(read.Text(0));
  std::string cltnbr = read.Text(1);
  Records rows;
  Stmt rowStmt = db_.Prepare("SELECT rec FROM busrows WHERE reqnbr = ?1 ORDER BY seq");
  rowStmt.Bind(1, reqnbr);
  while (rowStmt.Step()) rows.push_back(RecordSet::ParseLine(rowStmt.Text(0)));

  // A refusal in ApplyEffects undoes only its own writes, while the NTE step and the flow step
  // below are kept.
  db_.Exec("SAVEPOINT booking");
  std::string rtnflg = "S";
  std::string error;
  try {
    ApplyEffects(reqnbr, cltnbr, business, rows);
    db_.Exec("RELEASE booking");
  } catch (const BankError& refusal) {
    db_.Exec("ROLLBACK TO booking");
    // ROLLBACK TO leaves the savepoint open, so RELEASE is still needed to close it.
    db_.Exec("RELEASE booking");
    rtnflg = "F";
    error = refusal.what();
  }
  AddFlow(reqnbr, {{"LGNNAM", "AUTO"},
                   {"USRNAM", "AUTO"},
                   {"USRREL", "B"},
                   {"OPRCHN", "SYS"},
                   {"OPRALS", Gbk("银行处理")},
                   {"OPRNAR", rtnflg == "S" ? Gbk("执行成功") : error},
                   {"GRTDSP", ""},
                   {"REQSTA", "FIN"}});
  SetState(reqnbr, "FIN", rtnflg);
  result["REQSTS"] = "FIN";
  result["RTNFLG"] = rtnflg;
  result["ERRTXT"] = error;
}

}  // namespace bankhost
