/*
 * Adds a row of two labels under the result list. After each query, AfterQuery writes the invoice
 * count into Num. It writes the sum of C_IVCAMT, shown with the selected currency's decimals, into
 * Sum.
 */
#include "treceivableaccountqueryfrm.h"

#include <QHBoxLayout>
#include <QLayout>
#include <string>

#include "displayformat.h"
#include "factoringservices.h"
#include "formats/texception.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "nvcomponents/tnvrecordmodel.h"
#include "shell/hostservices.h"
#include "tamount.h"
#include "windowguard.h"

TReceivableAccountQueryFrm::TReceivableAccountQueryFrm(QWidget* owner)
    : TBaseExportIFFrm("应收账款明细查询", "应收账款明细信息",
                       {"保理业务编号", "保理业务批次号", "买方名称", "发票号码", "发票币种", "发票金额",
                        "发票日期", "发票转让日", "发票到期日", "发票余额"},
                       "CONNUM; TRXNBR; BUYNAM; IVCNBR; IVCCCY; C_IVCAMT; IVCDAT; TRADAT; DUEDAT; C_LEDAMT", owner) {
  auto* totals = new QHBoxLayout;
  Num = new TNVLabel(ResultArea());
  Num->setObjectName("Num");
  Sum = new TNVLabel(ResultArea());
  Sum->setObjectName("Sum");
  totals->addWidget(Num);
  totals->addStretch();
  totals->addWidget(Sum);
  // The totals row is placed only when the result area's layout is a box layout; otherwise the
  // labels exist but are not laid out.
  if (auto* box = qobject_cast<QBoxLayout*>(ResultArea()->layout())) box->addLayout(totals);
}

bool TReceivableAccountQueryFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  return factoring::QueryExportInvoices(conditions, rows);
}

void TReceivableAccountQueryFrm::AfterQuery() {
  const TNVRecordModel& lines = *lvResult->Model();
  const int count = lines.Count();
  Num->Set(ComposeMessage("NVIF003  ;" + std::to_string(count), true));
  // Sum is blanked first, so when any amount fails the total stays empty while the count is still
  // shown.
  Sum->Set(NVString());
  Guarded(this, [&] {
    TAmount total;
    for (int row = 0; row < count; ++row) {
      const NVProperty& line = lines.Record(row);
      auto it = line.find("C_IVCAMT");
      // A line without C_IVCAMT gives empty text. That text is parsed like any other, and if it
      // does not parse the whole sum is abandoned.
      NVString text = it == line.end() ? NVString() : it->second;
      auto amount = TAmount::Parse(displayformat::PlainAmount(text));
      if (!amount) throw TException("NVIF010 " + text);
      auto sum = total.Plus(*amount);
      if (!sum) throw TException("NVIF010 " + text);
      total = *sum;
    }
    // The decimals come from the currency chosen in cbxIVCCCY, not from each line's own IVCCCY.
    int decimals = displayformat::CurrencyDecimals(cbxIVCCCY->GetKey());
    Sum->Set(ComposeMessage("NVIF010", true) + cbxIVCCCY->GetAnsiString() + " " + total.Text(decimals, true));
  });
}
