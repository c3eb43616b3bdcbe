// The demo seed's details, notices and business in every state.
#include "engineimpl.h"
#include "gbk.h"

namespace bankhost {
namespace {

// These must equal the constants in seed.cpp, since the rows written here join to customers
// created there.
constexpr const char* kDemo = "0755001234";
constexpr const char* kRival = "0210005678";

}  // namespace

// Each InsertDetail call passes the detail kind, the customer, the factoring account, a record,
// and the names of the date field and counterparty field to index. The invoice numbers reuse the
// INV-0001-00n numbers that SeedDemo gives the first export and import contracts.
void EngineImpl::SeedDetails() {
  std::string today = Today();
  const char* c1 = "EF2026000001";
  const char* buyer = "ACME TRADING INC.";
  // For i=1..3 the payments are 500, 1000 and 1500, and the ledgers are 3500, 3000 and 2500.
  // Receipt dates are 9, 18 and 27 days ago. Only i=2 is marked as partial.
  for (int i = 1; i <= 3; ++i) {
    std::string ivc = "INV-0001-00" + std::to_string(i);
    InsertDetail("RCV", kDemo, "E0755001",
                 G({{"CONNUM", c1},
                    {"TRXNBR", "TR2026000" + std::to_string(i)},
                    {"BUYNAM", buyer},
                    {"IVCNBR", ivc},
                    {"IVCCCY", "USD"},
                    {"PAYAMT", std::to_string(500 * i) + ".00"},
                    {"IVCDAT", AddDays(today, -80)},
                    {"RCVDAT", AddDays(today, -9 * i)},
                    {"DUEDAT", AddDays(today, 10)},
                    {"LEDAMT", std::to_string(4000 - 500 * i) + ".00"},
                    {"EXTCOL", i == 2 ? "部分收汇" : "正常收汇"}}),
                 "RCVDAT", "BUYNAM");
  }
  for (int i = 1; i <= 2; ++i) {
    // i+3 gives INV-0001-004 and 005, and each of these invoices gets both a DSTE row and an AGUE
    // row. The OUPAMT values are 120.50 and 240.50.
    std::string ivc = "INV-0001-00" + std::to_string(i + 3);
    InsertDetail("DSTE", kDemo, "E0755001",
                 G({{"CONNUM", c1},
                    {"TRXNBR", "TD2026000" + std::to_string(i)},
                    {"BUYNAM", buyer},
                    {"IVCNBR", ivc},
                    {"IVCCCY", "USD"},
                    {"OUPAMT", std::to_string(120 * i) + ".50"},
                    {"IVCDAT", AddDays(today, -70)},
                    {"OUPDAT", AddDays(today, -5 * i)},
                    {"DUEDAT", AddDays(today, 20)},
                    {"LEDAMT", "5000.00"}}),
                 "OUPDAT", "BUYNAM");
    InsertDetail("AGUE", kDemo, "E0755001",
                 G({{"CONNUM", c1},
                    {"TRXNBR", "TG2026000" + std::to_string(i)},
                    {"BUYNAM", buyer},
                    {"IVCNBR", ivc},
                    {"IVCCCY", "USD"},
                    {"REASON", i == 1 ? "01" : "03"},
                    {"IVCDAT", AddDays(today, -70)},
                    {"AGUDAT", AddDays(today, -3 * i)},
                    {"DUEDAT", AddDays(today, 20)},
                    {"LEDAMT", "5000.00"}}),
                 "AGUDAT", "BUYNAM");
  }
  // The third loan moves to EF2026000002, with its EUR currency and buyer. Loan amounts are 2000,
  // 4000 and 6000, taken 8, 16 and 24 days ago.
  for (int i = 1; i <= 3; ++i) {
    InsertDetail("FNC", kDemo, "E0755001",
                 G({{"CONNUM", i == 3 ? "EF2026000002" : c1},
                    {"TRXNBR", "TF2026000" + std::to_string(i)},
                    {"BUYNAM", i == 3 ? "MUELLER HANDELS GMBH" : buyer},
                    {"LOATXF", "LN2026000" + std::to_string(i)},
                    {"IVCNBR", "INV-0001-00" + std::to_string(i)},
                    {"LOADAT", AddDays(today, -8 * i)},
                    {"LOAAMT", std::to_string(2000 * i) + ".00"},
                    {"DUEDAT", AddDays(today, 60)},
                    {"IVCCCY", i == 3 ? "EUR" : "USD"},
                    {"LOLAMT", std::to_string(1500 * i) + ".00"},
                    {"WFLAMT", "35.20"},
                    {"YFLAMT", "12.80"}}),
                 "LOADAT", "BUYNAM");
  }
  // The import-side rows sit on account I0755001 and are indexed by seller instead of buyer.
  const char* ci = "IF2026000001";
  const char* seller = "BAVARIA EXPORT AG";
  // i+1 gives INV-0001-002 and 003, with payments of 800 and 1600 traded 4 and 8 days ago.
  for (int i = 1; i <= 2; ++i) {
    InsertDetail("PAY", kDemo, "I0755001",
                 G({{"CONNUM", ci},
                    {"TRXNBR", "TP2026000" + std::to_string(i)},
                    {"SELNAM", seller},
                    {"IVCNBR", "INV-0001-00" + std::to_string(i + 1)},
                    {"IVCCCY", "USD"},
                    {"IVCDAT", AddDays(today, -60)},
                    {"DUEDAT", AddDays(today, 30)},
                    {"TRADAT", AddDays(today, -4 * i)},
                    {"PAYAMT", std::to_string(800 * i) + ".00"},
                    {"LEDAMT", "3000.00"},
                    {"EXTCOL", "对外付汇"}}),
                 "TRADAT", "SELNAM");
  }
  InsertDetail("DSTI", kDemo, "I0755001",
               G({{"CONNUM", ci},
                  {"TRXNBR", "TI20260001"},
                  {"SELNAM", seller},
                  {"IVCNBR", "INV-0001-004"},
                  {"IVCCCY", "USD"},
                  {"LEDAMT", "4200.00"},
                  {"IVCDAT", AddDays(today, -50)},
                  {"DUEDAT", AddDays(today, 40)},
                  {"OUPAMT", "300.00"},
                  {"OUPDAT", AddDays(today, -6)}}),
               "OUPDAT", "SELNAM");
  InsertDetail("AGUI", kDemo, "I0755001",
               G({{"CONNUM", ci},
                  {"TRXNBR", "TJ20260001"},
                  {"SELNAM", seller},
                  {"IVCNBR", "INV-0001-005"},
                  {"IVCCCY", "USD"},
                  {"LEDAMT", "4500.00"},
                  {"IVCDAT", AddDays(today, -50)},
                  {"DUEDAT", AddDays(today, 40)},
                  {"REASON", "02"},
                  {"AGUDAT", AddDays(today, -2)}}),
               "AGUDAT", "SELNAM");
  // This single row belongs to kRival's customer number and account. All other rows here belong to
  // kDemo.
  InsertDetail("RCV", kRival, "E0210001",
               G({{"CONNUM", "EF2026000009"},
                  {"TRXNBR", "TR20269999"},
                  {"BUYNAM", "PACIFIC RIM CO."},
                  {"IVCNBR", "INV-0009-001"},
                  {"IVCCCY", "USD"},
                  {"PAYAMT", "999.00"},
                  {"RCVDAT", AddDays(today, -1)},
                  {"LEDAMT", "0.00"}}),
               "RCVDAT", "BUYNAM");
}

// Each notice is a header record built from a shared base plus its own fields. Header-only types
// pass an empty line list, and the rest pass their invoice lines.
void EngineImpl::SeedNotices() {
  std::string today = Today();
  // The number is padded to two digits: trx(1) gives NT2026000101 and trx(12) gives NT2026000112.
  auto trx = [](int n) { return "NT20260001" + std::string(n < 10 ? "0" : "") + std::to_string(n); };
  Record base = G({{"CONNUM", "EF2026000001"},
                   {"BUYNAM", "ACME TRADING INC."},
                   {"SELNAM", "深圳华南进出口有限公司"},
                   {"IMPNAM", "FIRST FACTORS CORP."},
                   {"CLBCCY", "USD"},
                   {"CLBAMT", "500000.00"},
                   {"ENDDAT", AddDays(today, 245)},
                   {"NTCDAT", today}});
  // The copy of base is overwritten or extended by extra, so extra's fields win. Those values were
  // already converted by G, so they are copied as they are and not converted again.
  auto with = [&](Record extra) {
    Record rec = base;
    for (auto& [k, v] : extra) rec[k] = v;
    return rec;
  };
  Notify(kDemo, "NTOFTNFG",
         with(G({{"TRXNBR", trx(1)},
                 {"PFDFLG", "2"},
                 {"PAYWAY", "T"},
                 {"OTHWAY", "60 DAYS AFTER ARRIVAL"},
                 {"CLCFAG", "1"},
                 {"INCNAM", ""},
                 {"BFCCOD", "BF001"},
                 {"BUYSTR", ""},
                 {"BUSDCT", "LED LAMPS"},
                 {"SVRFAG", "Y"},
                 {"REASON", "1,3,12"},
                 {"PTENOR", "90"}})),
         {});
  Notify(kDemo, "NTOCGNFG",
         with(G({{"TRXNBR", trx(2)},
                 {"DBFTEN", ""},
                 {"FBFTEN", "30"},
                 {"INAFAG", "0"},
                 {"FNDDAT", AddDays(today, 300)},
                 {"CLTAMT", "550000.00"}})),
         {});
  Notify(kDemo, "NTDSTNFG",
         with(G({{"TRXNBR", trx(3)}, {"IVCNBR", "INV-0001-004"}, {"OUPAMT", "120.50"}, {"IVCCCY", "USD"}})), {});
  Notify(
      kDemo, "NTAGUNFG", with(G({{"TRXNBR", trx(4)}})),
      {G({{"IVCNBR", "INV-0001-004"}, {"IVCAMT", "5000.00"}, {"REASON", "01"}, {"ACTTEN", ""}, {"COMENT", "质量问题"}}),
       G({{"IVCNBR", "INV-0001-005"}, {"IVCAMT", "7500.00"}, {"REASON", "03"}, {"ACTTEN", "30"}, {"COMENT", ""}})});
  Notify(kDemo, "NTATFNFG", with(G({{"TRXNBR", trx(5)}})),
         {G({{"IVCNBR", "INV-0001-006"}, {"IVCAMT", "8750.00"}, {"OTSAMT", "8750.00"}, {"ITEMID", "01"}}),
          G({{"IVCNBR", "INV-0001-007"}, {"IVCAMT", "9000.00"}, {"OTSAMT", "4000.00"}, {"ITEMID", ""}})});
  // On the import side the demo customer is the buyer. The base carries no ENDDAT, so each import
  // notice that needs one sets it itself.
  Record import = G({{"CONNUM", "IF2026000001"},
                     {"SELNAM", "BAVARIA EXPORT AG"},
                     {"BUYNAM", "深圳华南进出口有限公司"},
                     {"IMPNAM", "EXPORT FACTORS AG"},
                     {"CLBCCY", "USD"},
                     {"CLBAMT", "400000.00"},
                     {"NTCDAT", today}});
  auto imp = [&](Record extra) {
    Record rec = import;
    for (auto& [k, v] : extra) rec[k] = v;
    return rec;
  };
  Notify(kDemo, "NTIFTNFG",
         imp(G({{"TRXNBR", trx(6)},
                {"SFCCOD", ""},
                {"SELSTR", "MUNICH"},
                {"BUSDCT", "MACHINE PARTS"},
                {"ENDDAT", AddDays(today, 200)},
                {"PFDFLG", "1"}})),
         {});
  Notify(kDemo, "NTICGNFG", imp(G({{"TRXNBR", trx(7)}, {"ENDDAT", ""}, {"FNDDAT", AddDays(today, 300)}})), {});
  // This converts a braced list of records into Records for Notify's line argument.
  auto lines = [&](std::initializer_list<Record> list) { return Records(list); };
  // Some lines leave CONNBR empty, while others name the import contract.
  Notify(kDemo, "NTRCVIVC", imp(G({{"TRXNBR", trx(8)}})),
         lines({G({{"CONNBR", "IF2026000001"}, {"IVCNBR", "INV-0001-001"}, {"IVCAMT", "4250.00"}}),
                G({{"CONNBR", ""}, {"IVCNBR", "INV-0001-002"}, {"IVCAMT", "5500.00"}})}));
  Notify(kDemo, "NTDLTNFG", imp(G({{"TRXNBR", trx(9)}})),
         lines({G({{"CONNBR", "IF2026000001"}, {"IVCNBR", "INV-0001-001"}, {"INVAMT", "100.00"}}),
                G({{"CONNBR", "IF2026000001"}, {"IVCNBR", "INV-0001-002"}, {"INVAMT", "200.00"}}),
                G({{"CONNBR", ""}, {"IVCNBR", "INV-0001-003"}, {"INVAMT", "300.00"}})}));
  Notify(kDemo, "NTPAYNFG", imp(G({{"TRXNBR", trx(10)}})),
         lines({G({{"CONNBR", "IF2026000001"}, {"IVCNBR", "INV-0001-002"}, {"PAYAMT", "800.00"}, {"COMMET", ""}})}));
  Notify(kDemo, "NTRCANFG", imp(G({{"TRXNBR", trx(11)}})),
         lines({G({{"IVCNBR", "INV-0001-005"}, {"REASON", "02"}, {"COMMET", "数量不符"}})}));
  Notify(kDemo, "NTRARNFG", imp(G({{"TRXNBR", trx(12)}})),
         lines({G({{"IVCNBR", "INV-0001-005"}, {"DISTXT", "SELLER AGREES"}, {"COMMET", ""}})}));
  Notify(kDemo, "NTPDTNFG", imp(G({{"TRXNBR", trx(13)}})),
         lines({G({{"CONNBR", "IF2026000001"},
                   {"IVCNBR", "INV-0001-001"},
                   {"PAYFAG", "O"},
                   {"IVCAMT", "4250.00"},
                   {"LEDAMT", "2000.00"}}),
                G({{"CONNBR", ""},
                   {"IVCNBR", "INV-0001-003"},
                   {"PAYFAG", "D"},
                   {"IVCAMT", "6750.00"},
                   {"LEDAMT", "3375.00"}})}));
  Notify(kDemo, "NTODTNFG", imp(G({{"TRXNBR", trx(14)}})),
         lines({G(
             {{"CONNBR", "IF2026000001"}, {"IVCNBR", "INV-0001-004"}, {"IVCAMT", "8000.00"}, {"LEDAMT", "8000.00"}})}));
}

// Every request goes through Direct, so the seeded business passes the same handlers and checks as
// real submissions and decisions.
void EngineImpl::SeedBusiness() {
  const Caller operatorUser{"operator", kDemo};
  const Caller approverUser{"approver", kDemo};
  const Caller bothUser{"both", kDemo};
  const Caller rivalUser{"rival", kRival};
  std::string today = Today();
  // ref gives each submission its own YURREF: the first is SEED, then today, then 101, and the
  // next ends in 102.
  int ref = 0;
  // The header goes into the code's input section and each row goes into rowsSection. With no rows
  // the loop never runs, so a null rowsSection is never used. The request number is read from the
  // first NTRTNFCTZ record of the answer.
  auto submit = [&](const Caller& who, const char* code, Record header, const char* rowsSection, Records rows) {
    header["YURREF"] = "SEED" + today + std::to_string(100 + ++ref);
    RecordSet request;
    request.Add(Definitions().at(code).input, header);
    for (Record& row : rows) request.Add(rowsSection, row);
    return FieldOf(Direct(who, code, request).Section("NTRTNFCTZ").front(), "REQNBR");
  };
  // The decision is sent as NTFCTGRT with the request number, the flag and the opinion, and its
  // answer is discarded. The seed uses the flags Y, N and C.
  auto decide = [&](const Caller& who, const std::string& reqnbr, const char* flag, const char* opinion) {
    RecordSet request;
    request.Add("NTGRTREQX", G({{"REQNBR", reqnbr}, {"GRTFLG", flag}, {"GRTDSP", opinion}}));
    Direct(who, "NTFCTGRT", request);
  };
  // Only the buyer and the requested amount vary between the two limit applications.
  auto limitApplication = [&](const char* buyer, const char* amount) {
    return G({{"BUSMOD", "EXP01"},
              {"SELNBR", "E0755001"},
              {"SELNAM", "深圳华南进出口有限公司"},
              {"BUYNAM", buyer},
              {"BUYADD", "1 MAIN STREET, NEW YORK"},
              {"BUYCRY", "US"},
              {"C_BUYCRY", "美国 UNITED STATES"},
              {"REQAMT", amount},
              {"INVCCY", "32"},
              {"LONFLG", "Y"},
              {"BLTYPE", "P"},
              {"BUSTYP", "14"},
              {"TENWAY", "O"},
              {"PFDFLG", "1"},
              {"PTENOR", "90"},
              {"DBFKTN", "0"},
              {"DIYTMS", "F"},
              {"CONFLG", "N"},
              {"DICONT", "Y"},
              {"EXPEOR", "2000000.00"},
              {"EXPBUY", "3"},
              {"EXPINV", "120"},
              {"BUSDCT", "LED LAMPS"},
              {"SELBRN", "7501"}});
  };
  // Invoice i is numbered prefix plus i, with amount 1000 × i. It is dated today and falls due in
  // 90 days: a count of 2 gives 1000.00 and 2000.00.
  auto invoiceRows = [&](const char* prefix, int count) {
    Records rows;
    for (int i = 1; i <= count; ++i) {
      rows.push_back(G({{"IVCNBR", std::string(prefix) + std::to_string(i)},
                        {"IVCAMT", std::to_string(1000 * i) + ".00"},
                        {"C_IVCAMT", std::to_string(1000 * i) + ".00"},
                        {"PAYFAG", "1"},
                        {"IVCDAT", today},
                        {"PTENOR", "90"},
                        {"DUEDAT", AddDays(today, 90)},
                        {"IVCCCY", "USD"}}));
    }
    return rows;
  };
  auto onContract = [&](const char* mode, const char* connum) {
    return G({{"BUSMOD", mode}, {"CONNUM", connum}, {"CCYNBR", "USD"}});
  };

  // Waiting for approval, one of every type.
  submit(operatorUser, "NTFCTAPP", limitApplication("NORTHWIND TRADERS LTD", "150000.00"), nullptr, {});
  // The header carries the proposed terms. The NTBFRFCTX row carries the current ones: 300000.00,
  // 90 days and T, which match EF2026000002 in seed.cpp.
  Record change = G({{"BUSMOD", "EXP02"},
                     {"CONNUM", "EF2026000002"},
                     {"APPCCL", "350000.00"},
                     {"BEGDAT", today},
                     {"FINDAT", AddDays(today, 365)},
                     {"TENNOR", "120"},
                     {"PAYFAG", "1"},
                     {"TENWAY", "T"},
                     {"OTHPAY", "90 DAYS AFTER ARRIVAL"},
                     {"COMMTS", "业务量增长"}});
  submit(operatorUser, "NTCHGFCT", change, "NTBFRFCTX",
         {G({{"APPCCB", "300000.00"}, {"TENNOB", "90"}, {"PAYFAB", "1"}, {"TENWAB", "T"}})});
  submit(operatorUser, "NTIVCTRS", onContract("EXP01", "EF2026000001"), "NTIVCDTAX", invoiceRows("NEW-A-", 2));
  submit(operatorUser, "NTFNTAPP", G({{"BUSMOD", "EXP01"}, {"CONNUM", "EF2026000001"}, {"FCTFLG", "N"}}), "NTFNCIVCX",
         {G({{"IVCNBR", "INV-0001-001"},
             {"IVCCCY", "USD"},
             {"IVCLON", "1000.00"},
             {"IVCMNY", "4250.00"},
             {"IVCMAX", "3400.00"}})});
  submit(operatorUser, "NTDBTNFG", onContract("EXP01", "EF2026000001"), "NTDBTNFGX",
         {G({{"IVCNBR", "INV-0001-002"},
             {"DOCNBR", "CN-0001"},
             {"DOCDAT", today},
             {"DOCAMT", "100.00"},
             {"IVCAMY", "5500.00"}})});
  submit(operatorUser, "NTINDPAY", onContract("EXP01", "EF2026000001"), "NTINDPAYX",
         {G({{"IVCNBR", "INV-0001-005"}, {"ORIAMT", "500.00"}, {"IVCAMY", "9250.00"}})});
  submit(operatorUser, "NTFCTPAY", onContract("IMP01", "IF2026000001"), "NTFCTPAYX",
         {G({{"IVCNBR", "INV-0001-001"}, {"PAYAMT", "1000.00"}, {"LEDAMT", "4250.00"}})});
  // The both-role user and the rival each submit one transfer, the rival on its own contract
  // EF2026000009.
  submit(bothUser, "NTIVCTRS", onContract("EXP01", "EF2026000004"), "NTIVCDTAX", invoiceRows("BOTH-", 1));
  submit(rivalUser, "NTIVCTRS", onContract("EXP01", "EF2026000009"), "NTIVCDTAX", invoiceRows("RIVAL-", 1));

  // Finished: approved and booked, rejected, failed at the bank, cancelled, expired.
  decide(approverUser, submit(operatorUser, "NTFCTAPP", limitApplication("CONTOSO IMPORTS", "80000.00"), nullptr, {}),
         "Y", "同意");
  // This request is submitted and then decided straight away with N.
  decide(approverUser,
         submit(operatorUser, "NTIVCTRS", onContract("EXP01", "EF2026000001"), "NTIVCDTAX", invoiceRows("REJ-", 1)),
         "N", "发票资料不全");
  decide(approverUser,
         submit(operatorUser, "NTFNTAPP", G({{"BUSMOD", "EXP01"}, {"CONNUM", "EF2026000001"}, {"FCTFLG", "N"}}),
                "NTFNCIVCX",
                // As the financing window sends a line: the invoice's amounts beside the loan, so
                // that handling it again shows them.
                {G({{"IVCNBR", "INV-0001-003"},
                    {"IVCCCY", "USD"},
                    {"IVCLON", "99999.00"},
                    {"IVCMNY", "6750.00"},
                    {"IVCMAX", "2700.00"}})}),
         "Y", "");
  // The operator who submitted this request decides it with flag C.
  decide(operatorUser,
         submit(operatorUser, "NTDBTNFG", onContract("EXP01", "EF2026000001"), "NTDBTNFGX",
                {G({{"IVCNBR", "INV-0001-006"}, {"DOCNBR", "CN-0002"}, {"DOCAMT", "50.00"}})}),
         "C", "");
  // This request is never decided. A flow entry from the AUTO user is added and the state is then
  // set directly.
  std::string expired = submit(operatorUser, "NTINDPAY", onContract("EXP01", "EF2026000001"), "NTINDPAYX",
                               {G({{"IVCNBR", "INV-0001-007"}, {"ORIAMT", "10.00"}})});
  AddFlow(expired, G({{"LGNNAM", "AUTO"},
                      {"USRNAM", "AUTO"},
                      {"USRREL", "B"},
                      {"OPRCHN", "SYS"},
                      {"OPRALS", "银行处理"},
                      {"OPRNAR", "超过审批期限"},
                      {"GRTDSP", ""},
                      {"REQSTA", "FIN"}}));
  SetState(expired, "FIN", "D");
  // In the bank's hands.
  std::string accepted =
      submit(operatorUser, "NTIVCTRS", onContract("EXP02", "EF2026000002"), "NTIVCDTAX", invoiceRows("BNK-", 1));
  // No decision is made here: SetState moves each request straight to BNK or NTE.
  SetState(accepted, "BNK", "");
  std::string finalApproved =
      submit(operatorUser, "NTIVCTRS", onContract("EXP02", "EF2026000002"), "NTIVCDTAX", invoiceRows("NTE-", 1));
  SetState(finalApproved, "NTE", "");
}

}  // namespace bankhost
