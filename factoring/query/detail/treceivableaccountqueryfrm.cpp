#include "factoring/query/detail/treceivableaccountqueryfrm.h"

#include <QHBoxLayout>
#include <map>
#include <string>
#include <string_view>

#include "factoring/common/services/displayformat.h"
#include "factoring/common/services/factoringservices.h"
#include "factoring/common/services/tamount.h"
#include "factoring/common/windows/resultlistactions.h"
#include "factoring/common/windows/windowguard.h"
#include "formats/texception.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "nvcomponents/tnvrecordmodel.h"

namespace {

const TDetailQueryDef kReceivables{"应收账款明细查询",
                                   "应收账款明细信息",
                                   {{"保理业务编号", "CONNUM"},
                                    {"保理业务批次号", "TRXNBR"},
                                    {"买方名称", "BUYNAM"},
                                    {"发票号码", "IVCNBR"},
                                    {"发票币种", "IVCCCY"},
                                    {"发票金额", "C_IVCAMT"},
                                    {"发票日期", "IVCDAT"},
                                    {"发票转让日", "TRADAT"},
                                    {"发票到期日", "DUEDAT"},
                                    {"发票余额", "C_LEDAMT"}},
                                   &factoring::TFactoringServices::QueryExportInvoices};

// Adds `text` (a display amount) to `total`; raises "NVIF050" naming the text when it is not an
// amount or the sum leaves the range.
void Add(TAmount& total, std::string_view text) {
  auto amount = TAmount::Parse(displayformat::PlainAmount(text));
  auto sum = amount ? total.Plus(*amount) : std::nullopt;
  if (!sum) throw TException(NVString("NVIF050  ;").append(text));
  total = *sum;
}

}  // namespace

TReceivableAccountQueryFrm::TReceivableAccountQueryFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseExportIFFrm(kReceivables, owner, services) {
  auto* totals = new QHBoxLayout;
  Num = new TNVLabel(ResultArea());
  Num->setObjectName("Num");
  Sum = new TNVLabel(ResultArea());
  Sum->setObjectName("Sum");
  totals->addWidget(Num);
  totals->addStretch();
  totals->addWidget(Sum);
  if (auto* box = qobject_cast<QBoxLayout*>(ResultArea()->layout())) box->addLayout(totals);
  // The window counts its lines itself (Num), beside the totals.
  if (auto* actions = factoring::TResultListActions::Of(lvResult)) actions->CountLine()->hide();
}

void TReceivableAccountQueryFrm::AfterQuery() {
  const TNVRecordModel& lines = *lvResult->Model();
  const int count = lines.Count();
  Num->Set(Services().ComposeText("NVIF003  ;" + std::to_string(count)));
  Sum->Set(NVString());
  Guarded(this, [&] {
    // Per currency: the chosen one, or each currency of the list in the order first listed.
    // The lines are read in place: no record is copied or given a map of its own.
    std::vector<NVString> order;
    std::map<NVString, TAmount> totals;
    const NVString chosen = cbxIVCCCY->GetKey();
    for (int row = 0; row < count; ++row) {
      const NVProperty& line = lines.Record(row);
      const std::string_view currency = chosen.empty() ? FieldView(line, "IVCCCY") : std::string_view(chosen);
      auto [total, first] = totals.try_emplace(NVString(currency));
      if (first) order.push_back(total->first);
      Add(total->second, FieldView(line, "C_IVCAMT"));
    }
    if (order.empty()) order.push_back(chosen);
    NVString text = Services().ComposeText("NVIF010");
    for (size_t i = 0; i < order.size(); ++i) {
      const NVString& currency = order[i];
      NVString shown = chosen.empty() && count > 0 ? currency : cbxIVCCCY->GetAnsiString();
      if (i > 0) text += "; ";
      text += shown + " " + totals[currency].Text(displayformat::CurrencyDecimals(currency), true);
    }
    Sum->Set(text);
  });
}
