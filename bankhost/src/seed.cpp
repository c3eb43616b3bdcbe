// The sandbox's seed: a deterministic demo customer (exporter and importer) with users for every
// role, accounts, limits, invoices, details, business in every state and notices of every type;
// a second customer to show that customers never see each other; and the large seed of
// 100,000 invoices for benchmarks. Pending and finished business is made through the real
// submission and decision paths.
#include <array>
#include <cstdio>

#include "engineimpl.h"
#include "gbk.h"
#include "money.h"

namespace bankhost {
namespace {

// These two customer numbers are the cltnbr keys for every row that the seed writes.
// seedbusiness.cpp defines the same literals again, so changing one file without the other would
// split the seed across two customers.
constexpr const char* kDemo = "0755001234";
constexpr const char* kRival = "0210005678";

}  // namespace

// A record whose values are written here in UTF-8 and stored in GBK.
Record G(std::initializer_list<std::pair<const char*, std::string>> fields) {
  // Only the values are converted to GBK; the field names are stored as written. Each name is
  // assigned through operator[], so if a name appears twice, the later value replaces the earlier
  // one.
  Record record;
  for (const auto& [name, value] : fields) record[name] = Gbk(value);
  return record;
}

namespace {

// The fields are plain text and reach the stored record unparsed, amounts included. side picks
// between export and import handling in SeedDemo. fctval ties the contract to one of the factoring
// accounts seeded in SeedDemo.
struct ContractSeed {
  const char* connum;
  const char* cltnbr;
  const char* side;
  const char* fctval;
  const char* ccy;
  const char* buyer;
  const char* seller;
  const char* factor;
  const char* busdsc;
  const char* limit;
  const char* clbamt;
  const char* available;
  const char* payway;
  const char* othway;
};

// Five contracts belong to kDemo and one to kRival. Every fctval used here also appears in
// SeedDemo's account list. Only EF2026000003 is in JPY, and that gives it a smaller invoice count
// and larger amounts further down.
const ContractSeed kContracts[] = {
    {"EF2026000001", kDemo, "E", "E0755001", "USD", "ACME TRADING INC.", "深圳华南进出口有限公司",
     "FIRST FACTORS CORP.", "出口双保理", "500000.00", "500000.00", "320000.00", "O", ""},
    {"EF2026000002", kDemo, "E", "E0755001", "EUR", "MUELLER HANDELS GMBH", "深圳华南进出口有限公司",
     "EURO FACTORING AG", "出口单保理", "300000.00", "300000.00", "300000.00", "T", "60 DAYS AFTER ARRIVAL"},
    {"EF2026000003", kDemo, "E", "E0755001", "JPY", "SAKURA SHOJI K.K.", "深圳华南进出口有限公司", "NIPPON FACTOR CO.",
     "再保理业务", "50000000", "-1", "40000000", "D", ""},
    {"EF2026000004", kDemo, "E", "E0755002", "USD", "GLOBAL IMPORTS LLC", "华南贸易(香港)有限公司 HUANAN TRADING HK",
     "FIRST FACTORS CORP.", "出口双保理", "200000.00", "200000.00", "200000.00", "O", ""},
    {"IF2026000001", kDemo, "I", "I0755001", "USD", "深圳华南进出口有限公司", "BAVARIA EXPORT AG", "EXPORT FACTORS AG",
     "进口保理", "400000.00", "400000.00", "250000.00", "O", ""},
    {"EF2026000009", kRival, "E", "E0210001", "USD", "PACIFIC RIM CO.", "上海东方贸易有限公司", "FIRST FACTORS CORP.",
     "出口双保理", "100000.00", "100000.00", "100000.00", "O", ""},
};

}  // namespace

// The definition is looked up with at(), so an unknown code throws. The Tx carries the caller, the
// code, the whole request and the first record of the definition's input section. That record is
// taken without a check, so the request must hold at least one record there. The handler runs
// through the member pointer and fills tx.answer, which is returned. SeedBusiness drives its
// submissions and decisions through this method.
RecordSet EngineImpl::Direct(const Caller& caller, const std::string& code, const RecordSet& request) {
  const TxDef& def = Definitions().at(code);
  Tx tx{caller, code, request, request.Section(def.input).front(), {}};
  (this->*def.handler)(tx);
  return tx.answer;
}

void EngineImpl::SeedDemo() {
  // Today is read once, so every date in this seed is an offset from the same day.
  std::string today = Today();
  // Each customer gets one corp row. It holds two serialized records: an info record and a props
  // record with the USRREL labels. RELNBR and GRPRELNBR both repeat the customer's own number.
  auto corp = [&](const char* cltnbr, const char* name) {
    Record info = G({{"CLTNBR", cltnbr},
                     {"CORPNAM", name},
                     {"RELNBR", cltnbr},
                     {"GRPRELNBR", cltnbr},
                     {"CORPTYPE", "C"},
                     {"BBKNBR", "75"}});
    Record props = G({{"CLTNBR", cltnbr},
                      {"CORPNAM", name},
                      {"RELNBR", cltnbr},
                      {"USRREL_S", "本公司用户"},
                      {"USRREL_G", "集团用户"},
                      {"USRREL_B", "银行用户"}});
    db_.Prepare("INSERT INTO corp VALUES(?1, ?2, ?3)")
        .Bind(1, cltnbr)
        .Bind(2, RecordSet::LineOf(info))
        .Bind(3, RecordSet::LineOf(props))
        .Run();
  };
  corp(kDemo, "深圳华南进出口有限公司 SHENZHEN HUANAN IMPORT & EXPORT CO., LTD.");
  corp(kRival, "上海东方贸易有限公司 SHANGHAI DONGFANG TRADING CO., LTD.");

  // lifetime is passed straight to CreateUser. opr and aut become 1/0 columns in perms, and each
  // entry in modes produces one perms row.
  struct UserSeed {
    const char* name;
    const char* cltnbr;
    const char* number;
    const char* alias;
    const char* admtyp;
    int lifetime;
    bool opr;
    bool aut;
    std::vector<const char*> modes;
  };
  // Every demo user gets all three modes; the rival user gets only EXP01.
  const std::vector<const char*> all = {"EXP01", "EXP02", "IMP01"};
  // The users differ only in admtyp, lifetime and the opr/aut pair, and each role in the names
  // comes from that combination. "expired" passes lifetime 0 where all others pass -1.
  const UserSeed users[] = {
      {"operator", kDemo, "U0001", "王经办 WANG (operator)", "S", -1, true, false, all},
      {"approver", kDemo, "U0002", "李审批 LI (approver)", "S", -1, false, true, all},
      {"both", kDemo, "U0003", "张全能 ZHANG (both)", "P", -1, true, true, all},
      {"viewer", kDemo, "U0004", "赵查询 ZHAO (viewer)", "S", -1, false, false, all},
      {"expired", kDemo, "U0005", "钱过期 QIAN (expired)", "S", 0, true, true, all},
      {"rival", kRival, "U0101", "孙东方 SUN (other customer)", "P", -1, true, true, {"EXP01"}},
  };
  // modals.at() throws for any mode missing from this map, so each mode in a user's list needs an
  // entry here.
  const std::map<std::string, std::string> modals = {
      {"EXP01", "出口双保理模式"}, {"EXP02", "出口单保理模式"}, {"IMP01", "进口保理模式"}};
  for (const UserSeed& user : users) {
    Record info = G({{"USRNBR", user.number},
                     {"USRALS", user.alias},
                     {"STATUS", "1"},
                     {"ADMTYP", user.admtyp},
                     {"CERTLOGIN", "0"},
                     {"ICNO", ""},
                     {"CERT", ""},
                     {"VERINF", ""}});
    CreateUser(user.name, user.cltnbr, RecordSet::LineOf(info), user.lifetime);
    // seq starts again for every user, so each user's perms rows are numbered 1, 2, 3 in the order
    // of their modes.
    int seq = 0;
    for (const char* mode : user.modes) {
      db_.Prepare("INSERT INTO perms VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
          .Bind(1, user.name)
          .Bind(2, ++seq)
          .Bind(3, mode)
          .Bind(4, Gbk(modals.at(mode)))
          .Bind(5, user.opr ? 1 : 0)
          .Bind(6, user.aut ? 1 : 0)
          .Run();
    }
  }

  struct AccountSeed {
    const char* cltnbr;
    const char* busmod;
    const char* fctval;
    const char* name;
    const char* side;
  };
  // E0755001 appears twice for kDemo, once under EXP01 and once under EXP02. The fctacc key
  // therefore has to include busmod as well as fctval.
  const AccountSeed accounts[] = {
      {kDemo, "EXP01", "E0755001", "深圳华南进出口有限公司", "E"},
      {kDemo, "EXP02", "E0755001", "深圳华南进出口有限公司", "E"},
      {kDemo, "EXP01", "E0755002", "华南贸易(香港)有限公司 HUANAN TRADING HK", "E"},
      {kDemo, "IMP01", "I0755001", "深圳华南进出口有限公司(进口)", "I"},
      {kRival, "EXP01", "E0210001", "上海东方贸易有限公司", "E"},
  };
  for (const AccountSeed& a : accounts) {
    Record rec = G({{"FCTVAL", a.fctval},
                    {"FCTNAM", a.name},
                    {"BBKNBR", "75"},
                    {"BUSMOD", a.busmod},
                    {"FCTTAG", a.side},
                    {"BUSCOD", "N33010"}});
    db_.Prepare("INSERT INTO fctacc VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, a.cltnbr)
        .Bind(2, a.busmod)
        .Bind(3, a.fctval)
        .Bind(4, RecordSet::LineOf(rec))
        .Run();
  }
  // The array slots are: customer, account number, BBKNBR, CCYNBR and BRNNBR. The branch codes
  // 7501, 7502 and 2101 match rows in depts below.
  const std::vector<std::array<const char*, 5>> bankAccounts = {{kDemo, "755912345610801", "75", "32", "7501"},
                                                                {kDemo, "755912345635801", "75", "35", "7502"},
                                                                {kDemo, "755912345610202", "75", "10", "7501"},
                                                                {kDemo, "215912345665801", "21", "65", "2101"},
                                                                {kRival, "215900056710801", "21", "32", "2101"}};
  for (const auto& a : bankAccounts) {
    Record rec = G({{"ACCNBR", a[1]}, {"BBKNBR", a[2]}, {"CCYNBR", a[3]}, {"BRNNBR", a[4]}, {"ACCTYP", "F"}});
    db_.Prepare("INSERT INTO cusacc VALUES(?1, ?2, ?3)")
        .Bind(1, a[0])
        .Bind(2, a[2])
        .Bind(3, RecordSet::LineOf(rec))
        .Run();
  }
  // The slots are parent, code and name. The three top-level rows have an empty parent, and every
  // child names an existing code as its parent.
  const std::vector<std::array<const char*, 3>> depts = {{"", "10", "总行"},
                                                         {"", "21", "上海分行"},
                                                         {"", "75", "深圳分行"},
                                                         {"10", "1001", "总行营业部"},
                                                         {"21", "2101", "上海分行营业部"},
                                                         {"75", "7501", "深圳分行营业部"},
                                                         {"75", "7502", "深圳福田支行"}};
  for (const auto& d : depts) {
    Record rec = G({{"MNUCOD", d[1]}, {"MNUNAM", d[2]}, {"PARENT", d[0]}});
    db_.Prepare("INSERT INTO depts VALUES(?1, ?2, ?3)")
        .Bind(1, d[0])
        .Bind(2, d[1])
        .Bind(3, RecordSet::LineOf(rec))
        .Run();
  }

  // rb numbers the contracts in kContracts order, so their RBCHID values run from RB9001 to
  // RB9006.
  int rb = 0;
  for (const ContractSeed& c : kContracts) {
    Record rec = G({{"CONNUM", c.connum},
                    {"BUYNAM", c.buyer},
                    {"SELNAM", c.seller},
                    {"IMPNAM", c.factor},
                    {"BUSDSC", c.busdsc},
                    {"CONCCY", c.ccy},
                    {"CLBCCY", c.ccy},
                    {"CLTAMT", c.limit},
                    {"CLBAMT", c.clbamt},
                    {"OTCAMT", c.available},
                    {"STRDAT", AddDays(today, -120)},
                    {"STADAT", AddDays(today, -120)},
                    {"ENDDAT", AddDays(today, 245)},
                    {"PTENOR", "90"},
                    {"PFDFLG", "1"},
                    {"PAYWAY", c.payway},
                    {"OTHWAY", c.othway},
                    {"EXTCOL", "A"},
                    {"LONPRT", "80"},
                    {"RBCHID", "RB" + std::to_string(9000 + ++rb)},
                    {"SELNBR", c.fctval},
                    {"FCTTAG", c.side},
                    {"BUYCRY", "US"}});
    db_.Prepare("INSERT INTO contracts VALUES(?1, ?2, ?3, ?4, ?5)")
        .Bind(1, c.connum)
        .Bind(2, c.cltnbr)
        .Bind(3, c.side)
        .Bind(4, c.fctval)
        .Bind(5, RecordSet::LineOf(rec))
        .Run();
    // Import contracts get 5 invoices, the JPY contract gets 3 and the others get 8. For example,
    // IF2026000001 gets 5, EF2026000003 gets 3 and EF2026000001 gets 8.
    int count = std::string(c.side) == "I" ? 5 : (std::string(c.ccy) == "JPY" ? 3 : 8);
    for (int i = 1; i <= count; ++i) {
      bool yen = std::string(c.ccy) == "JPY";
      // For i=1 the amount is 10000 × (1250 + 3000) = 42,500,000 in Money units; for i=2 it is
      // 10000 × 5500. JPY uses a factor 100 times larger.
      Money amount = (yen ? 1000000 : 10000) * (Money{i} * 1250 + 3000) * 10000 / 10000;
      // Every third invoice (i=3, 6) carries a ledger of half its amount. Every fourth invoice
      // (i=4, 8) is not financeable. All others finance 80 percent of the ledger. The result of
      // PercentOf is dereferenced without a check.
      Money ledger = i % 3 == 0 ? amount / 2 : amount;
      Money financeable = i % 4 == 0 ? 0 : *PercentOf(ledger, 80 * kMoneyUnit, c.ccy);
      // Transferred over the last month (most within any 30-day range ending today), invoiced
      // five days before.
      std::string tradat = AddDays(today, 1 - 4 * i);
      std::string ivcdat = AddDays(tradat, -5);
      char number[32];
      // Skipping eight characters keeps only the tail of the contract number: EF2026000001 with
      // i=1 becomes INV-0001-001. TRXNBR works the same way from offset six and gives TB000001.
      // IF2026000001 yields INV-0001-00n numbers too.
      std::snprintf(number, sizeof number, "INV-%s-%03d", c.connum + 8, i);
      Record inv = G({{"CONNUM", c.connum},
                      {"TRXNBR", std::string("TB") + (c.connum + 6)},
                      {"BUYNAM", c.buyer},
                      {"SELNAM", c.seller},
                      {"IVCNBR", number},
                      {"IVCCCY", c.ccy},
                      {"IVCAMT", FormatMoney(amount, c.ccy)},
                      {"LEDAMT", FormatMoney(ledger, c.ccy)},
                      {"CRDAMT", FormatMoney(financeable, c.ccy)},
                      {"LONPRT", "80"},
                      {"IVCDAT", ivcdat},
                      {"BASDAT", ""},
                      {"OTHDAT", ""},
                      {"DUEDAT", AddDays(ivcdat, 90)},
                      {"PAYFAG", "1"},
                      {"PTENOR", "90"},
                      {"TRADAT", tradat}});
      bool importSide = std::string(c.side) == "I";
      // The kind and the counterparty field follow the side. Export invoices go in as IVCE keyed
      // by buyer, and import invoices go in as IVCI keyed by seller. TRADAT is the date that is
      // indexed in both cases.
      InsertDetail(importSide ? "IVCI" : "IVCE", c.cltnbr, c.fctval, inv, "TRADAT", importSide ? "SELNAM" : "BUYNAM");
    }
  }
  // These run only after the customers, users, accounts and contracts above exist, because
  // SeedBusiness submits as those users on those contracts.
  SeedDetails();
  SeedNotices();
  SeedBusiness();
}

// This adds one more kDemo contract and then the given number of invoice detail rows for it. A
// count of zero or less inserts only the contract.
void EngineImpl::SeedLarge(int invoices) {
  std::string today = Today();
  const char* connum = "EL2026000001";
  Record contract = G({{"CONNUM", connum},
                       {"BUYNAM", "MEGAMART WHOLESALE INC."},
                       {"SELNAM", "深圳华南进出口有限公司"},
                       {"IMPNAM", "FIRST FACTORS CORP."},
                       {"BUSDSC", "出口双保理"},
                       {"CONCCY", "USD"},
                       {"CLBCCY", "USD"},
                       {"CLTAMT", "900000000.00"},
                       {"CLBAMT", "900000000.00"},
                       {"OTCAMT", "100000000.00"},
                       {"STRDAT", AddDays(today, -400)},
                       {"STADAT", AddDays(today, -400)},
                       {"ENDDAT", AddDays(today, 365)},
                       {"PTENOR", "60"},
                       {"PFDFLG", "1"},
                       {"PAYWAY", "O"},
                       {"OTHWAY", ""},
                       {"EXTCOL", "A"},
                       {"LONPRT", "80"},
                       {"RBCHID", "RB9100"},
                       {"SELNBR", "E0755001"},
                       {"FCTTAG", "E"},
                       {"BUYCRY", "US"}});
  // Side and fctval are fixed in the SQL text, and they match FCTTAG and SELNBR in the record.
  db_.Prepare("INSERT INTO contracts VALUES(?1, ?2, 'E', 'E0755001', ?3)")
      .Bind(1, connum)
      .Bind(2, kDemo)
      .Bind(3, RecordSet::LineOf(contract))
      .Run();
  // buyer and seller are read back from the contract, which already holds them in GBK. That is why
  // rec below is built without G: every other value in it is ASCII.
  std::string buyer = FieldOf(contract, "BUYNAM");
  std::string seller = FieldOf(contract, "SELNAM");
  // The statement is prepared once and rebound for each row. This avoids preparing it again for
  // every one of up to 100,000 invoices.
  Stmt insert = db_.Prepare(
      "INSERT INTO details(kind, cltnbr, fctval, connum, ivcnbr, ccy, dat, cpname, rec) "
      "VALUES('IVCE', ?1, 'E0755001', ?2, ?3, 'USD', ?4, ?5, ?6)");
  std::vector<std::string> dates;
  // Invoice i trades on dates[i % 365], which spreads the rows evenly over the past year. For
  // example, i=365 wraps back to today.
  for (int d = 0; d < 365; ++d) dates.push_back(AddDays(today, -d));
  for (int i = 0; i < invoices; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "BIG-%06d", i + 1);
    const std::string& tradat = dates[static_cast<size_t>(i) % dates.size()];
    // For i=0 the amount is 100 × 10000 = 1,000,000. For i=123 it is 223 × 10000 + 23 × 100 =
    // 2,232,300. The base part repeats every 9000 invoices.
    Money amount = (Money{i % 9000} + 100) * 10000 + (i % 100) * 100;
    Record rec{{"CONNUM", connum},
               {"TRXNBR", "TBL" + std::to_string(i / 100)},
               {"BUYNAM", buyer},
               {"SELNAM", seller},
               {"IVCNBR", number},
               {"IVCCCY", "USD"},
               {"IVCAMT", FormatMoney(amount)},
               {"LEDAMT", FormatMoney(amount)},
               {"CRDAMT", FormatMoney(*PercentOf(amount, 80 * kMoneyUnit, "USD"))},
               {"LONPRT", "80"},
               {"IVCDAT", AddDays(tradat, -3)},
               {"BASDAT", ""},
               {"OTHDAT", ""},
               {"DUEDAT", AddDays(tradat, 60)},
               {"PAYFAG", "1"},
               {"PTENOR", "60"},
               {"TRADAT", tradat}};
    insert.Bind(1, kDemo).Bind(2, connum).Bind(3, number).Bind(4, tradat).Bind(5, buyer);
    insert.Bind(6, RecordSet::LineOf(rec)).Run();
  }
}

}  // namespace bankhost
