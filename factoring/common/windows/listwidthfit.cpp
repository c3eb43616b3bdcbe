/*
 * Narrows chosen list columns so that the row fits the list's viewport. One TWidthFit per list is
 * created as the list's child and found again by its object name. It refits whenever the viewport
 * is resized, and Refit picks up newly fitted widths. Natural widths come from the kFittedWidths
 * property, and columns the user sized (kKeptWidths) are counted at their current width and never
 * narrowed.
 */
#include "factoring/common/windows/listwidthfit.h"

#include <QEvent>
#include <QList>
#include <QVariant>
#include <algorithm>
#include <vector>

#include "nvcomponents/tnvlistview.h"
#include "shell/framework/basetemplatefrm.h"

namespace factoring {

namespace {

class TWidthFit : public QObject {
 public:
  TWidthFit(TNVListView* list, std::initializer_list<int> narrowable, int minimum)
      : QObject(list), list_(list), narrowable_(narrowable), minimum_(minimum) {
    setObjectName(QStringLiteral("nvWidthFit"));
    list->viewport()->installEventFilter(this);
  }

  static TWidthFit* Of(TNVListView* list) { return list->findChild<TWidthFit*>(QStringLiteral("nvWidthFit")); }

  // The widths FitColumns chose become the natural ones; then fit.
  void Refit() {
    natural_ = list_->property(TBaseTemplateFrm::kFittedWidths).toList();
    Fit();
  }

  void Fit() {
    const int columns = list_->model() != nullptr ? list_->model()->columnCount() : 0;
    // A changed column count reloads the natural widths. If they still do not match the columns,
    // nothing is changed.
    if (natural_.size() != columns) natural_ = list_->property(TBaseTemplateFrm::kFittedWidths).toList();
    if (natural_.size() != columns) return;
    const QList<QVariant> kept = list_->property(TBaseTemplateFrm::kKeptWidths).toList();
    auto isKept = [&](int column) { return column < kept.size() && kept[column].toInt() > 0; };
    auto naturalOf = [&](int column) {
      const int width = natural_[column].toInt();
      // A column with no recorded width counts at its current width.
      return width > 0 ? width : list_->columnWidth(column);
    };

    int total = 0;
    for (int column = 0; column < columns; ++column)
      total += isKept(column) ? list_->columnWidth(column) : naturalOf(column);
    // A negative excess means everything fits. Every narrowable column then takes nothing and
    // returns to its natural width, which is how columns widen again as the list grows.
    int excess = total - list_->viewport()->width();

    // The columns give way in the order given, each down to the minimum before the next.
    QList<QVariant> fitted = list_->property(TBaseTemplateFrm::kFittedWidths).toList();
    for (int column : narrowable_) {
      if (column >= columns || isKept(column)) continue;
      const int natural = naturalOf(column);
      // For example, with an excess of 200 and a minimum of 80, a first column of natural width
      // 250 gives 170 and ends at 80. The next column, at 150, gives the remaining 30 and ends at
      // 120.
      const int take = std::clamp(excess, 0, std::max(0, natural - minimum_));
      excess -= take;
      list_->setColumnWidth(column, natural - take);
      // The framework records only widths the user chose; this one the list chose itself.
      if (column < fitted.size() && fitted[column].toInt() >= 0) fitted[column] = natural - take;
    }
    list_->setProperty(TBaseTemplateFrm::kFittedWidths, fitted);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == list_->viewport()) Fit();
    // Returning false lets the resize still reach the viewport.
    return false;
  }

 private:
  TNVListView* list_;
  std::vector<int> narrowable_;
  int minimum_;
  QList<QVariant> natural_;
};

}  // namespace

void NarrowToWidth(TNVListView* list, std::initializer_list<int> narrowable, int minimum) {
  // A second call on the same list keeps the first call's columns and minimum and only refits.
  if (TWidthFit::Of(list) == nullptr) new TWidthFit(list, narrowable, minimum);
  FitToWidth(list);
}

void FitToWidth(TNVListView* list) {
  if (TWidthFit* fit = TWidthFit::Of(list)) fit->Refit();
}

}  // namespace factoring
