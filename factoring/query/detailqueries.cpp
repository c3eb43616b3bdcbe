/*
 * Eight detail-query windows. Each is built by handing its base a caption, a list heading, column
 * headings and a semicolon-separated field list. Each one's Query passes the conditions and result
 * rows straight to one factoring service call and returns that call's success. The four export
 * windows show the buyer in BUYNAM, and the four import windows show the seller in SELNAM.
 */
#include "detailqueries.h"

#include "factoringservices.h"

// The headings and the field list hold the same number of entries in the same order, eleven here.
// A column that is added or moved must change both together.
TReceiveDetailQueryFrm::TReceiveDetailQueryFrm(QWidget* owner)
    : TBaseExportIFFrm("收汇明细查询", "收汇明细信息",
                       {"保理业务编号", "保理业务批次号", "买方名称", "发票号码", "发票币种", "收汇金额",
                        "发票日期", "收汇日", "发票到期日", "发票余额", "备注"},
                       "CONNUM; TRXNBR; BUYNAM; IVCNBR; IVCCCY; C_PAYAMT; IVCDAT; RCVDAT; DUEDAT; C_LEDAMT; EXTCOL",
                       owner) {}
// The rows and the return value are exactly what the service produced; this window adds no
// filtering or checks of its own.
bool TReceiveDetailQueryFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryExportReceipts(conditions, rows);
}

TDiscountQueryFrm::TDiscountQueryFrm(QWidget* owner)
    : TBaseExportIFFrm("折让情况查询", "折让情况信息",
                       {"保理业务编号", "保理业务批次号", "买方名称", "发票号码", "发票币种", "折让金额",
                        "发票日期", "折让日期", "发票到期日", "发票余额"},
                       "CONNUM; TRXNBR; BUYNAM; IVCNBR; IVCCCY; C_OUPAMT; IVCDAT; OUPDAT; DUEDAT; C_LEDAMT", owner) {}
bool TDiscountQueryFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryExportDiscounts(conditions, rows);
}

TDisputeQueryFrm::TDisputeQueryFrm(QWidget* owner)
    : TBaseExportIFFrm("争议情况查询", "争议情况信息",
                       {"保理业务编号", "保理业务批次号", "买方名称", "发票号码", "发票币种", "争议原因",
                        "发票日期", "争议日期", "发票到期日", "发票余额"},
                       "CONNUM; TRXNBR; BUYNAM; IVCNBR; IVCCCY; C_REASON; IVCDAT; AGUDAT; DUEDAT; C_LEDAMT", owner) {}
bool TDisputeQueryFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryExportDisputes(conditions, rows);
}

// This export query lists financing batches, not invoices. LOATXF, LOADAT and the loan amounts
// take the invoice columns' places, and IVCCCY still supplies the currency.
TFinancingInfoQueryFrm::TFinancingInfoQueryFrm(QWidget* owner)
    : TBaseExportIFFrm("融资信息查询", "融资信息",
                       {"保理业务编号", "保理业务批次号", "买方名称", "融资批次号", "融资日期", "融资金额",
                        "融资到期日", "融资币别", "融资余额", "未付利息", "已付利息"},
                       "CONNUM; TRXNBR; BUYNAM; LOATXF; LOADAT; C_LOAAMT; DUEDAT; IVCCCY; C_LOLAMT; C_WFLAMT; C_YFLAMT",
                       owner) {}
bool TFinancingInfoQueryFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryFinancing(conditions, rows);
}

// The import side's counterpart of the receivables list, with ten headings matching ten fields.
// The service is QueryImportInvoices and the party shown is the seller.
TQryReceivableDetailFrm::TQryReceivableDetailFrm(QWidget* owner)
    : TBaseImportIFFrm("应付账款明细查询", "查询结果",
                       {"保理业务编号", "保理业务批次号", " 卖方名称", "发票号码", "发票币种", "发票金额",
                        "发票余额", "发票日期", "发票转让日", "发票到期日"},
                       "CONNUM; TRXNBR; SELNAM; IVCNBR; IVCCCY; C_IVCAMT; C_LEDAMT; IVCDAT; TRADAT; DUEDAT", owner) {}
bool TQryReceivableDetailFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryImportInvoices(conditions, rows);
}

TQryPaidUpDetailFrm::TQryPaidUpDetailFrm(QWidget* owner)
    : TBaseImportIFFrm("已付账款明细查询", "查询结果",
                       {"保理业务编号", "保理业务批次号", "卖方名称", "发票号码", "发票币种", "发票日期",
                        "发票到期日", "付汇日期", "付汇金额", "发票余额", "备注"},
                       "CONNUM; TRXNBR; SELNAM; IVCNBR; IVCCCY; IVCDAT; DUEDAT; TRADAT; C_PAYAMT; C_LEDAMT; EXTCOL",
                       owner) {}
bool TQryPaidUpDetailFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryImportPayments(conditions, rows);
}

TQryImportDiscountFrm::TQryImportDiscountFrm(QWidget* owner)
    : TBaseImportIFFrm("进口折让查询", "查询结果",
                       {"保理业务编号", "保理业务批次号", "卖方名称", "发票号码", "发票币种", "发票余额",
                        "发票日期", "发票到期日", "折让金额", "折让日期"},
                       "CONNUM; TRXNBR; SELNAM; IVCNBR; IVCCCY; C_LEDAMT; IVCDAT; DUEDAT; C_OUPAMT; OUPDAT", owner) {}
bool TQryImportDiscountFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryImportDiscounts(conditions, rows);
}

TQryImportDisputeFrm::TQryImportDisputeFrm(QWidget* owner)
    : TBaseImportIFFrm("进口争议查询", "查询结果",
                       {"保理业务编号", "保理业务批次号", "卖方名称", "发票号码", "发票币种", "发票余额",
                        "发票日期", "发票到期日", "争议原因", "争议日期"},
                       "CONNUM; TRXNBR; SELNAM; IVCNBR; IVCCCY; C_LEDAMT; IVCDAT; DUEDAT; C_REASON; AGUDAT", owner) {}
bool TQryImportDisputeFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryImportDisputes(conditions, rows);
}
