#pragma once
// The comprehensive queries: the business list of either side (TBaseEQueryFrm /
// TBaseIQueryFrm) over every state (NTFCTQRY), with
// - "高级查询(&V)": the advanced query dialog (TAdvInfoQryFrm); its conditions replace the
//   window's own for that query;
// - "再经办(&M)": reopens the application window of one business that ended without success
//   (REQSTA FIN, RTNFLG not S; on the export side not a limit change, 318), modally, pre-filled
//   with the business's loaded detail (the re-handle table below).
#include <span>

#include "factoring/common/windows/tbaseequeryfrm.h"
#include "factoring/common/windows/tbaseiqueryfrm.h"
#include "formats/nvproperty.h"

class TNVButton;

namespace factoring {

// What a re-handled application window is opened with.
struct TRehandleInput {
  const NVProperty& selected;          // the business's answer record
  const NVProperty& detail;            // the detail record loaded for its detail page
  const NVPropertyVector& detailRows;  // the rows loaded with it
};

// One line of the re-handle table: the application window that reopens business of a side and
// a transaction type.
struct TRehandleLine {
  TBaseQueryFrm::Side side;
  const char* entTyp;
  const char* window;  // its class name
  // Opens the window modally, owned by `owner`; null while the window is not built.
  void (*open)(TBaseQueryFrm& owner, const TRehandleInput& input);
};

std::span<const TRehandleLine> RehandleTable();
// The line of `side` and `entTyp`; null when such business is not handled again.
const TRehandleLine* FindRehandleLine(TBaseQueryFrm::Side side, const NVString& entTyp);
// Whether business `record` may be handled again on `side` (REQSTA, RTNFLG and ENTTYP).
bool MayHandleAgain(TBaseQueryFrm::Side side, const NVProperty& record);

// The buttons and behaviour both comprehensive queries add to their business list.
class TComprehensiveQuery {
 public:
  explicit TComprehensiveQuery(TBaseQueryFrm& window);

  TNVButton* btnAdvance;
  TNVButton* btnRehandle;

  void btnAdvanceClick();
  void btnRehandleClick();
  // Enables "再经办(&M)" for exactly one selected business that may be handled again.
  void UpdateRehandle();

 private:
  TBaseQueryFrm& window_;
};

}  // namespace factoring

class TExportQueryFrm : public TBaseEQueryFrm {
  Q_OBJECT
 public:
  static constexpr TBusinessListDef kDef{"出口保理综合查询", "NTFCTQRY"};
  explicit TExportQueryFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);

  TNVButton* btnAdvance = nullptr;
  TNVButton* btnRehandle = nullptr;

 private:
  factoring::TComprehensiveQuery query_;
};

class TImportQueryFrm : public TBaseIQueryFrm {
  Q_OBJECT
 public:
  static constexpr TBusinessListDef kDef{"进口保理业务综合查询", "NTFCTQRY"};
  explicit TImportQueryFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);

  TNVButton* btnAdvance = nullptr;
  TNVButton* btnRehandle = nullptr;

 private:
  factoring::TComprehensiveQuery query_;
};
