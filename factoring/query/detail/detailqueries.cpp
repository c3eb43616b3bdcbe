/*
 * Describes eight detail query windows as constant TDetailQueryDef records and hands each one to
 * its base class. A record holds the window caption, the result heading, the columns as heading
 * and field pairs, and a pointer to the TFactoringServices member that runs the query. Four
 * windows derive from TBaseExportIFFrm and four from TBaseImportIFFrm. The constructors do nothing
 * but pass their record, owner and services. Changing a window's columns or its service therefore
 * means editing only its record here.
 */
#include "factoring/query/detail/detailqueries.h"

namespace {

using S = factoring::TFactoringServices;

// This record is for TReceiveDetailQueryFrm and runs QueryExportReceipts. The export records name
// the buyer (BUYNAM), and the import records further down name the seller (SELNAM).
const TDetailQueryDef kReceiveDetail{"收汇明细查询",
                                     "收汇明细信息",
                                     {{"保理业务编号", "CONNUM"},
                                      {"保理业务批次号", "TRXNBR"},
                                      {"买方名称", "BUYNAM"},
                                      {"发票号码", "IVCNBR"},
                                      {"发票币种", "IVCCCY"},
                                      {"收汇金额", "C_PAYAMT"},
                                      {"发票日期", "IVCDAT"},
                                      {"收汇日", "RCVDAT"},
                                      {"发票到期日", "DUEDAT"},
                                      {"发票余额", "C_LEDAMT"},
                                      {"备注", "EXTCOL"}},
                                     &S::QueryExportReceipts};

// This record shares its leading invoice columns with the receipt list. It swaps the amount for
// the discount amount C_OUPAMT and the date for OUPDAT, and runs QueryExportDiscounts.
const TDetailQueryDef kDiscount{"折让情况查询",
                                "折让情况信息",
                                {{"保理业务编号", "CONNUM"},
                                 {"保理业务批次号", "TRXNBR"},
                                 {"买方名称", "BUYNAM"},
                                 {"发票号码", "IVCNBR"},
                                 {"发票币种", "IVCCCY"},
                                 {"折让金额", "C_OUPAMT"},
                                 {"发票日期", "IVCDAT"},
                                 {"折让日期", "OUPDAT"},
                                 {"发票到期日", "DUEDAT"},
                                 {"发票余额", "C_LEDAMT"}},
                                &S::QueryExportDiscounts};

// In this record a reason column (C_REASON) and a dispute date (AGUDAT) take the place of an
// amount. It runs QueryExportDisputes.
const TDetailQueryDef kDispute{"争议情况查询",
                               "争议情况信息",
                               {{"保理业务编号", "CONNUM"},
                                {"保理业务批次号", "TRXNBR"},
                                {"买方名称", "BUYNAM"},
                                {"发票号码", "IVCNBR"},
                                {"发票币种", "IVCCCY"},
                                {"争议原因", "C_REASON"},
                                {"发票日期", "IVCDAT"},
                                {"争议日期", "AGUDAT"},
                                {"发票到期日", "DUEDAT"},
                                {"发票余额", "C_LEDAMT"}},
                               &S::QueryExportDisputes};

// This is the only record here that lists financing batches (LOATXF) rather than invoices. The
// same field names carry other headings: IVCCCY is headed as the financing currency and DUEDAT as
// the financing due date.
const TDetailQueryDef kFinancingInfo{"融资信息查询",
                                     "融资信息",
                                     {{"保理业务编号", "CONNUM"},
                                      {"保理业务批次号", "TRXNBR"},
                                      {"买方名称", "BUYNAM"},
                                      {"融资批次号", "LOATXF"},
                                      {"融资日期", "LOADAT"},
                                      {"融资金额", "C_LOAAMT"},
                                      {"融资到期日", "DUEDAT"},
                                      {"融资币别", "IVCCCY"},
                                      {"融资余额", "C_LOLAMT"},
                                      {"未付利息", "C_WFLAMT"},
                                      {"已付利息", "C_YFLAMT"}},
                                     &S::QueryFinancing};

// The four import records all use "查询结果" as their result heading and show the seller's name
// instead of the buyer's. This one runs QueryImportInvoices.
const TDetailQueryDef kReceivableDetail{"应付账款明细查询",
                                        "查询结果",
                                        {{"保理业务编号", "CONNUM"},
                                         {"保理业务批次号", "TRXNBR"},
                                         {" 卖方名称", "SELNAM"},
                                         {"发票号码", "IVCNBR"},
                                         {"发票币种", "IVCCCY"},
                                         {"发票金额", "C_IVCAMT"},
                                         {"发票余额", "C_LEDAMT"},
                                         {"发票日期", "IVCDAT"},
                                         {"发票转让日", "TRADAT"},
                                         {"发票到期日", "DUEDAT"}},
                                        &S::QueryImportInvoices};

// Here TRADAT is headed as the payment date, while the receivable list above heads it as the
// invoice transfer date. This record runs QueryImportPayments.
const TDetailQueryDef kPaidUpDetail{"已付账款明细查询",
                                    "查询结果",
                                    {{"保理业务编号", "CONNUM"},
                                     {"保理业务批次号", "TRXNBR"},
                                     {"卖方名称", "SELNAM"},
                                     {"发票号码", "IVCNBR"},
                                     {"发票币种", "IVCCCY"},
                                     {"发票日期", "IVCDAT"},
                                     {"发票到期日", "DUEDAT"},
                                     {"付汇日期", "TRADAT"},
                                     {"付汇金额", "C_PAYAMT"},
                                     {"发票余额", "C_LEDAMT"},
                                     {"备注", "EXTCOL"}},
                                    &S::QueryImportPayments};

// This record has the same columns as the import dispute record below, except for the amount and
// date pair. It runs QueryImportDiscounts.
const TDetailQueryDef kImportDiscount{"进口折让查询",
                                      "查询结果",
                                      {{"保理业务编号", "CONNUM"},
                                       {"保理业务批次号", "TRXNBR"},
                                       {"卖方名称", "SELNAM"},
                                       {"发票号码", "IVCNBR"},
                                       {"发票币种", "IVCCCY"},
                                       {"发票余额", "C_LEDAMT"},
                                       {"发票日期", "IVCDAT"},
                                       {"发票到期日", "DUEDAT"},
                                       {"折让金额", "C_OUPAMT"},
                                       {"折让日期", "OUPDAT"}},
                                      &S::QueryImportDiscounts};

// Here the reason and the dispute date come last, after the invoice's balance and dates. This
// record runs QueryImportDisputes.
const TDetailQueryDef kImportDispute{"进口争议查询",
                                     "查询结果",
                                     {{"保理业务编号", "CONNUM"},
                                      {"保理业务批次号", "TRXNBR"},
                                      {"卖方名称", "SELNAM"},
                                      {"发票号码", "IVCNBR"},
                                      {"发票币种", "IVCCCY"},
                                      {"发票余额", "C_LEDAMT"},
                                      {"发票日期", "IVCDAT"},
                                      {"发票到期日", "DUEDAT"},
                                      {"争议原因", "C_REASON"},
                                      {"争议日期", "AGUDAT"}},
                                     &S::QueryImportDisputes};

}  // namespace

// Each constructor only forwards its record, owner and services; the querying and listing are the
// base class's.
TReceiveDetailQueryFrm::TReceiveDetailQueryFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseExportIFFrm(kReceiveDetail, owner, services) {}
TDiscountQueryFrm::TDiscountQueryFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseExportIFFrm(kDiscount, owner, services) {}
TDisputeQueryFrm::TDisputeQueryFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseExportIFFrm(kDispute, owner, services) {}
TFinancingInfoQueryFrm::TFinancingInfoQueryFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseExportIFFrm(kFinancingInfo, owner, services) {}
// From here on the windows are import queries built on TBaseImportIFFrm.
TQryReceivableDetailFrm::TQryReceivableDetailFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseImportIFFrm(kReceivableDetail, owner, services) {}
TQryPaidUpDetailFrm::TQryPaidUpDetailFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseImportIFFrm(kPaidUpDetail, owner, services) {}
TQryImportDiscountFrm::TQryImportDiscountFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseImportIFFrm(kImportDiscount, owner, services) {}
TQryImportDisputeFrm::TQryImportDisputeFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseImportIFFrm(kImportDispute, owner, services) {}
