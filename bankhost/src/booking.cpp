// The bank's booking of approved business: its checks (limit, assignment, financeable amount,
// balances) and what the business changes in limits, invoices, details and notices. A failed
// check throws BankError; the caller rolls the booking back and ends the business with F.
#include "engineimpl.h"
#include "gbk.h"
#include "hostparams.h"
#include "money.h"

namespace bankhost {
namespace {

// A balance the bank keeps (its own exact text; empty is zero). One that does not read is a fault of
// the store, which ends the whole transaction (NTER999) rather than booking on a guess.
Money Amount(const Record& record, const char* name) {
  const std::string& text = FieldOf(record, name);
  if (text.empty()) return 0;
  std::optional<Money> value = ParseMoney(text);
  if (!value) throw std::runtime_error(std::string("stored amount ") + name + " does not read: " + text);
  return *value;
}

// A sum or product of amounts that left the amount range ends the booking (nothing is booked).
Money InRange(std::optional<Money> value, const std::string& what) {
  // An empty optional means the arithmetic left the amount range; what names the contract or
  // invoice in the refusal, and the dereference below relies on Refuse ending the booking.
  if (!value) Refuse("NTER009", "金额超出范围:", what);
  return *value;
}

// The contract's SELNBR, passed with every detail row to InsertDetail.
std::string Fctval(const Record& contract) { return FieldOf(contract, "SELNBR"); }

}  // namespace

void EngineImpl::ApplyEffects(const std::string& reqnbr, const std::string& cltnbr, const bankhost::Record& business,
                              const Records& rows) {
  // ENTTYP chooses the booking: "313" creates a limit, "318" changes one, and any other value goes
  // to BookInvoices, the only one that uses rows.
  const std::string& enttyp = FieldOf(business, "ENTTYP");
  if (enttyp == "313") {
    // The application now names the limit it created, in lists and details alike.
    Record updated = business;
    // The new number is written both to the connum column and into the stored record, so lists
    // reading the column and details reading rec agree.
    updated["CONNUM"] = BookLimit(cltnbr, business);
    Stmt stmt = db_.Prepare("UPDATE business SET connum = ?1, rec = ?2 WHERE reqnbr = ?3");
    stmt.Bind(1, FieldOf(updated, "CONNUM")).Bind(2, RecordSet::LineOf(updated)).Bind(3, reqnbr).Run();
    return;
  }
  if (enttyp == "318") return BookChange(cltnbr, business);
  BookInvoices(cltnbr, business, rows);
}

std::string EngineImpl::BookLimit(const std::string& cltnbr, const bankhost::Record& business) {
  std::string ccy = FieldOf(business, "CCYNBR");
  std::optional<Money> applied = ParseMoney(FieldOf(business, "REQAMT"));
  // A readable amount of zero or less is refused here with NTER011; other checks of REQAMT are
  // left to PositiveAmount below.
  if (applied && *applied <= 0) Refuse("NTER011", "申请额度无效");
  // Business stored before the bank refused amounts finer than their currency is checked again.
  Money amount = PositiveAmount(business, "REQAMT", ccy);
  std::string connum = NextNumber("CONNUM", "EF");
  std::string today = Today();
  // CLTAMT, CLBAMT and OTCAMT all start at the applied amount, so the whole limit is available; it
  // runs one year from today.
  Record contract{{"CONNUM", connum},
                  {"BUYNAM", FieldOf(business, "BUYNAM")},
                  {"SELNAM", FieldOf(business, "SELNAM")},
                  {"IMPNAM", FieldOf(business, "FCTNAM")},
                  {"BUSDSC", FieldOf(business, "BUSDSC")},
                  {"CONCCY", ccy},
                  {"CLBCCY", ccy},
                  {"CLTAMT", FormatMoney(amount, ccy)},
                  {"CLBAMT", FormatMoney(amount, ccy)},
                  {"OTCAMT", FormatMoney(amount, ccy)},
                  {"STRDAT", today},
                  {"STADAT", today},
                  {"ENDDAT", AddYears(today, 1)},
                  {"PTENOR", FieldOf(business, "PTENOR")},
                  {"PFDFLG", FieldOf(business, "PFDFLG")},
                  {"PAYWAY", FieldOf(business, "TENWAY")},
                  {"OTHWAY", FieldOf(business, "OTHWAY")},
                  {"EXTCOL", "A"},
                  {"LONPRT", "80"},
                  {"RBCHID", NextNumber("RBCHID", "RB")},
                  {"SELNBR", FieldOf(business, "SELNBR")},
                  {"FCTTAG", "E"},
                  {"BUYCRY", FieldOf(business, "BUYCRY")}};
  Stmt stmt = db_.Prepare("INSERT INTO contracts VALUES(?1, ?2, 'E', ?3, ?4)");
  stmt.Bind(1, connum).Bind(2, cltnbr).Bind(3, FieldOf(business, "SELNBR")).Bind(4, RecordSet::LineOf(contract)).Run();
  Record notice = contract;
  notice["REASON"] = "";
  notice["BUSDCT"] = FieldOf(business, "BUSDCT");
  Notify(cltnbr, "NTOFTNFG", notice, {});
  return connum;
}

void EngineImpl::BookChange(const std::string& cltnbr, const bankhost::Record& business) {
  const std::string& connum = FieldOf(business, "CONNUM");
  std::optional<bankhost::Record> contract = Contract(cltnbr, connum);
  if (!contract) Refuse("NTER010", "保理业务编号不存在:", connum);
  std::string ccy = FieldOf(*contract, "CONCCY");
  Money limit = Amount(*contract, "CLTAMT");
  // The used part is the limit minus what is still available; e.g. CLTAMT 1,000.00 and OTCAMT
  // 300.00 give 700.00 used.
  Money used = InRange(SubtractMoney(limit, Amount(*contract, "OTCAMT")), connum);
  Money wanted = PositiveAmount(business, "APPCCL", ccy);
  // A new limit below the used part is refused: with 700.00 used, 600.00 fails, while 800.00
  // passes and leaves OTCAMT 100.00 below.
  if (wanted < used) Refuse("NTER012", "变更后额度小于已占用额度");
  Record& c = *contract;
  c["CLTAMT"] = FormatMoney(wanted, ccy);
  // CLBAMT "-1" marks the contract as unlimited for BookInvoices, so it is kept; otherwise it
  // follows the new limit.
  if (FieldOf(c, "CLBAMT") != "-1") c["CLBAMT"] = c["CLTAMT"];
  c["OTCAMT"] = FormatMoney(InRange(SubtractMoney(wanted, used), connum), ccy);
  // Each term of the change is copied under the contract's own field name, only when the
  // application fills it; an empty field keeps the contract's value.
  for (const auto& [from, to] : {std::pair{"BEGDAT", "STRDAT"},
                                 {"FINDAT", "ENDDAT"},
                                 {"TENNOR", "PTENOR"},
                                 {"PAYFAG", "PFDFLG"},
                                 {"TENWAY", "PAYWAY"},
                                 {"OTHPAY", "OTHWAY"}}) {
    if (!FieldOf(business, from).empty()) c[to] = FieldOf(business, from);
  }
  // STADAT is reset to STRDAT whether or not BEGDAT changed it.
  c["STADAT"] = FieldOf(c, "STRDAT");
  SaveRec("contracts", "connum", connum, c);
  Record notice = c;
  notice["DBFTEN"] = FieldOf(business, "TENNOR");
  notice["FBFTEN"] = FieldOf(business, "TENNOB");
  notice["INAFAG"] = "0";
  notice["FNDDAT"] = FieldOf(c, "ENDDAT");
  Notify(cltnbr, "NTOCGNFG", notice, {});
}

void EngineImpl::BookInvoices(const std::string& cltnbr, const bankhost::Record& business, const Records& rows) {
  const std::string& enttyp = FieldOf(business, "ENTTYP");
  const std::string& connum = FieldOf(business, "CONNUM");
  std::optional<bankhost::Record> contract = Contract(cltnbr, connum);
  if (!contract) Refuse("NTER010", "保理业务编号不存在:", connum);
  std::string ccy = FieldOf(*contract, "CONCCY");
  std::string today = Today();
  // One batch number is drawn per call and shared by every detail row written below.
  std::string batch = NextNumber("TRXNBR", "TB");
  Money available = Amount(*contract, "OTCAMT");
  // With "-1" in CLBAMT the batch is never checked against OTCAMT, and OTCAMT is never changed
  // below.
  bool unlimited = FieldOf(*contract, "CLBAMT") == "-1";
  Money total = 0;
  Records noticeLines;

  for (const Record& row : rows) {
    const std::string& ivcnbr = FieldOf(row, "IVCNBR");
    // Looked up for each row: ENTTYP "1" needs an invoice that does not exist yet, every other
    // type one that does.
    std::optional<Detail> invoice = Invoice(cltnbr, connum, ivcnbr);
    if (enttyp == "1") {
      if (invoice) Refuse("NTER013", "发票已转让:", ivcnbr);
      Money amount = PositiveAmount(row, "IVCAMT", ccy);
      // Each amount is range-checked as it is summed; the total is compared with the available
      // limit only after all rows, and a refusal there ends the booking after rows were already
      // inserted.
      total = InRange(AddMoney(total, amount), ivcnbr);
      // LONPRT, read as an amount, is the share PercentOf applies to give CRDAMT; limits made by
      // BookLimit carry 80.
      Money ratio = Amount(*contract, "LONPRT");
      Record rec{{"CONNUM", connum},
                 {"TRXNBR", batch},
                 {"BUYNAM", FieldOf(*contract, "BUYNAM")},
                 {"SELNAM", FieldOf(*contract, "SELNAM")},
                 {"IVCNBR", ivcnbr},
                 {"IVCCCY", ccy},
                 {"IVCAMT", FormatMoney(amount, ccy)},
                 {"LEDAMT", FormatMoney(amount, ccy)},
                 {"CRDAMT", FormatMoney(InRange(PercentOf(amount, ratio, ccy), ivcnbr), ccy)},
                 {"LONPRT", FieldOf(*contract, "LONPRT")},
                 {"IVCDAT", FieldOf(row, "IVCDAT")},
                 {"BASDAT", FieldOf(row, "BASDAT")},
                 {"OTHDAT", FieldOf(row, "OTHDAT")},
                 {"DUEDAT", FieldOf(row, "DUEDAT")},
                 {"PAYFAG", FieldOf(row, "PAYFAG")},
                 {"PTENOR", FieldOf(row, "PTENOR")},
                 {"TRADAT", today}};
      // A new invoice is stored as an IVCE row and needs no UpdateDetail, hence the continue.
      InsertDetail("IVCE", cltnbr, Fctval(*contract), rec, "TRADAT", "BUYNAM");
      continue;
    }
    if (!invoice) Refuse("NTER010", "发票不存在:", ivcnbr);
    Record& inv = invoice->rec;
    Money balance = Amount(inv, "LEDAMT");
    Record detail{{"CONNUM", connum},
                  {"TRXNBR", batch},
                  {"BUYNAM", FieldOf(inv, "BUYNAM")},
                  {"SELNAM", FieldOf(inv, "SELNAM")},
                  {"IVCNBR", ivcnbr},
                  {"IVCCCY", FieldOf(inv, "IVCCCY")},
                  {"IVCDAT", FieldOf(inv, "IVCDAT")},
                  {"DUEDAT", FieldOf(inv, "DUEDAT")}};
    if (enttyp == "2") {
      // Financing takes only from CRDAMT; LEDAMT stays, and total is not added, so the contract's
      // OTCAMT is not touched.
      Money loan = PositiveAmount(row, "IVCLON", ccy);
      Money financeable = Amount(inv, "CRDAMT");
      // e.g. CRDAMT 800.00 allows a loan of 800.00 but refuses 800.01; a loan of 300.00 leaves
      // CRDAMT 500.00.
      if (loan > financeable) Refuse("NTER014", "融资金额超过可融资金额:", ivcnbr);
      inv["CRDAMT"] = FormatMoney(financeable - loan, ccy);
      detail["LOATXF"] = NextNumber("LOATXF", "LN");
      detail["LOADAT"] = today;
      detail["LOAAMT"] = FormatMoney(loan, ccy);
      detail["LOLAMT"] = FormatMoney(loan, ccy);
      detail["WFLAMT"] = FormatMoney(0, ccy);
      detail["YFLAMT"] = FormatMoney(0, ccy);
      InsertDetail("FNC", cltnbr, Fctval(*contract), detail, "LOADAT", "BUYNAM");
    } else {
      // The paid field depends on ENTTYP: "18" reads DOCAMT, "22" ORIAMT, and any other value
      // PAYAMT.
      const char* field = enttyp == "18" ? "DOCAMT" : (enttyp == "22" ? "ORIAMT" : "PAYAMT");
      Money amount = PositiveAmount(row, field, ccy);
      if (amount > balance) Refuse("NTER015", "金额超过发票余额:", ivcnbr);
      balance -= amount;
      total = InRange(AddMoney(total, amount), ivcnbr);
      inv["LEDAMT"] = FormatMoney(balance, ccy);
      // The financeable amount never exceeds the balance: LEDAMT 1,000.00, CRDAMT 800.00 and a
      // payment of 300.00 leave both at 700.00.
      if (Amount(inv, "CRDAMT") > balance) inv["CRDAMT"] = inv["LEDAMT"];
      detail["LEDAMT"] = inv["LEDAMT"];
      if (enttyp == "18") {
        detail["OUPAMT"] = FormatMoney(amount, ccy);
        detail["OUPDAT"] = today;
        InsertDetail("DSTE", cltnbr, Fctval(*contract), detail, "OUPDAT", "BUYNAM");
        // The bank tells the customer of every credit note it booked (E03).
        Record notice{{"CONNUM", connum},
                      {"BUYNAM", FieldOf(*contract, "BUYNAM")},
                      {"SELNAM", FieldOf(*contract, "SELNAM")},
                      {"IMPNAM", FieldOf(*contract, "IMPNAM")},
                      {"CLBCCY", FieldOf(*contract, "CLBCCY")},
                      {"CLBAMT", FieldOf(*contract, "CLBAMT")},
                      {"ENDDAT", FieldOf(*contract, "ENDDAT")},
                      {"IVCNBR", ivcnbr},
                      {"OUPAMT", FormatMoney(amount, ccy)},
                      {"IVCCCY", FieldOf(inv, "IVCCCY")}};
        Notify(cltnbr, "NTDSTNFG", notice, {});
      } else if (enttyp == "22") {
        detail["PAYAMT"] = FormatMoney(amount, ccy);
        detail["RCVDAT"] = today;
        detail["EXTCOL"] = Gbk("间接付款");
        InsertDetail("RCV", cltnbr, Fctval(*contract), detail, "RCVDAT", "BUYNAM");
      } else {
        detail["PAYAMT"] = FormatMoney(amount, ccy);
        detail["TRADAT"] = today;
        detail["EXTCOL"] = Gbk("对外付汇");
        InsertDetail("PAY", cltnbr, Fctval(*contract), detail, "TRADAT", "SELNAM");
        // Payment lines are gathered for a single notice after the loop, which is sent only when
        // ENTTYP is "32".
        noticeLines.push_back({{"CONNUM", connum},
                               {"IVCNBR", ivcnbr},
                               {"IVCCCY", FieldOf(inv, "IVCCCY")},
                               {"IVCAMT", FieldOf(inv, "IVCAMT")},
                               {"PAYAMT", FormatMoney(amount, ccy)},
                               {"LEDAMT", inv["LEDAMT"]},
                               {"CONNBR", connum},
                               {"COMMET", ""}});
      }
    }
    // The invoice is written back after each row with the LEDAMT or CRDAMT reduced above.
    UpdateDetail(*invoice);
  }

  Record& c = *contract;
  if (enttyp == "1") {
    // Refused only for a limited contract when the batch total exceeds what is available; e.g.
    // 900.00 available fails invoices of 600.00 and 400.00, while 500.00 in all leaves 400.00.
    if (!unlimited && total > available) Refuse("NTER016", "超过可用额度:", connum);
    if (!unlimited) c["OTCAMT"] = FormatMoney(available - total, ccy);
  } else if (enttyp == "22" && !unlimited) {
    // Receipts under "22" give the limit back, never above CLTAMT: 900.00 available, a limit of
    // 1,000.00 and 300.00 received give 1,000.00.
    c["OTCAMT"] = FormatMoney(std::min(InRange(AddMoney(available, total), connum), Amount(c, "CLTAMT")), ccy);
  }
  // The contract is saved for every type, even when nothing in it changed.
  SaveRec("contracts", "connum", connum, c);
  if (enttyp == "32") Notify(cltnbr, "NTPAYNFG", {{"CONNUM", connum}}, noticeLines);
}

}  // namespace bankhost
