/*
 * Adds an advanced-query button and a rehandle button to a query window. The rehandle button stays
 * enabled only while exactly one line is selected whose answer record passes MayHandleAgain.
 * Rehandling looks up the record's entry type for the window's side in RehandleTable. It opens
 * that line's form with the record and the window's loaded detail, or shows a message when the
 * line has no form. The export and import query windows each own one helper and expose its buttons
 * as their own.
 */
#include "factoring/query/comprehensive/comprehensivequeries.h"

#include "factoring/common/windows/windowguard.h"
#include "factoring/query/comprehensive/tadvinfoqryfrm.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvlistview.h"

namespace factoring {

const TRehandleLine* FindRehandleLine(TBaseQueryFrm::Side side, const NVString& entTyp) {
  // The first line matching both side and entry type wins; nullptr when there is none.
  for (const TRehandleLine& line : RehandleTable())
    if (line.side == side && entTyp == line.entTyp) return &line;
  return nullptr;
}

bool MayHandleAgain(TBaseQueryFrm::Side side, const NVProperty& record) {
  // Only records with REQSTA "FIN" and RTNFLG other than "S" qualify.
  if (FieldOf(record, "REQSTA") != "FIN" || FieldOf(record, "RTNFLG") == "S") return false;
  // A limit change is made anew from the limit, never from a change that failed.
  return side != TBaseQueryFrm::Side::Export || FieldOf(record, "ENTTYP") != "318";
}

TComprehensiveQuery::TComprehensiveQuery(TBaseQueryFrm& window)
    : btnAdvance(window.AddButton("btnAdvance", "高级查询(&V)")),
      btnRehandle(window.AddButton("btnRehandle", "再经办(&M)")),
      window_(window) {
  // Disabled until a selection change finds a single qualifying line.
  btnRehandle->setEnabled(false);
  QObject::connect(btnAdvance, &QPushButton::clicked, &window, [this] { btnAdvanceClick(); });
  QObject::connect(btnRehandle, &QPushButton::clicked, &window, [this] { btnRehandleClick(); });
  // Connected after the base's own handling of a selection change, so it runs after it.
  QObject::connect(window.lvLimit->selectionModel(), &QItemSelectionModel::selectionChanged, &window,
                   [this] { UpdateRehandle(); });
  // A model reset also re-checks the button, so a reloaded table does not keep a stale enabled
  // button.
  QObject::connect(window.lvLimit->model(), &QAbstractItemModel::modelReset, &window, [this] { UpdateRehandle(); });
}

void TComprehensiveQuery::UpdateRehandle() {
  btnRehandle->setEnabled(false);
  NVPropertyVector lines = window_.SelectedLines();
  if (lines.size() != 1) return;
  NVProperty record = lines.front();
  window_.AnswerRecord(lines.front(), record);
  btnRehandle->setEnabled(MayHandleAgain(window_.WindowSide(), record));
}

void TComprehensiveQuery::btnAdvanceClick() {
  TAdvInfoQryFrm dialog(&window_, window_.WindowSide() == TBaseQueryFrm::Side::Export ? "E" : "I",
                        &window_.WindowServices());
  if (dialog.ShowModal() != TAdvInfoQryFrm::kAccepted) return;
  window_.QueryWith(dialog.Conditions());
}

void TComprehensiveQuery::btnRehandleClick() {
  NVPropertyVector lines = window_.SelectedLines();
  if (lines.size() != 1) return;
  NVProperty record = lines.front();
  window_.AnswerRecord(lines.front(), record);
  const TRehandleLine* line = FindRehandleLine(window_.WindowSide(), FieldOf(record, "ENTTYP"));
  // An entry type with no rehandle line does nothing; a line without a form shows NVFR041.
  if (line == nullptr) return;
  if (line->open == nullptr) {
    window_.ShowMsg("NVFR041");
    return;
  }
  // The form gets the answer record plus the detail and detail rows the window has loaded.
  Guarded(&window_, [&] { line->open(window_, {record, window_.LoadedDetail(), window_.LoadedDetailRows()}); });
}

}  // namespace factoring

TExportQueryFrm::TExportQueryFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseEQueryFrm(kDef, owner, services), query_(*this) {
  // The window exposes the helper's buttons under its own member names; the helper keeps owning
  // their handlers.
  btnAdvance = query_.btnAdvance;
  btnRehandle = query_.btnRehandle;
}

TImportQueryFrm::TImportQueryFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseIQueryFrm(kDef, owner, services), query_(*this) {
  btnAdvance = query_.btnAdvance;
  btnRehandle = query_.btnRehandle;
}
