/*
 * Shows records produced by a caller-supplied loader as rows of a tree widget, one column per
 * configured field, with a count or error line underneath. Refresh, triggered by the header button
 * or by the owner, clears everything, runs the loader into rows_ and rebuilds the list. Each item
 * stores its index into rows_, so OpenItem can hand the matching record to the opened signal.
 * countChanged reports 0 on every clear and the final count after a successful load.
 */
#include "businesspanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "gbk.h"
#include "recordset.h"

namespace {
constexpr int kNarrowestColumn = 72;
}

BusinessPanel::BusinessPanel(const QString& objectName, const QString& title, std::vector<Column> columns,
                             QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)) {
  setObjectName(objectName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);

  auto* header = new QHBoxLayout;
  auto* caption = new QLabel(title);
  caption->setObjectName("panelTitle");
  auto* refresh = new QToolButton;
  refresh->setObjectName(objectName + "Refresh");
  refresh->setText(QStringLiteral("刷新"));
  refresh->setToolTip(QStringLiteral("从银行重新读取"));
  refresh->setAutoRaise(true);
  header->addWidget(caption);
  header->addStretch();
  header->addWidget(refresh);
  layout->addLayout(header);

  list_ = new QTreeWidget;
  list_->setObjectName(objectName + "List");
  list_->setRootIsDecorated(false);
  list_->setAlternatingRowColors(true);
  list_->setUniformRowHeights(true);
  list_->setTextElideMode(Qt::ElideRight);
  QStringList captions;
  for (const Column& column : columns_) captions << column.caption;
  list_->setHeaderLabels(captions);
  list_->header()->setStretchLastSection(true);
  layout->addWidget(list_, 1);

  footer_ = new QLabel;
  footer_->setObjectName("panelFooter");
  footer_->setWordWrap(true);
  layout->addWidget(footer_);

  connect(refresh, &QToolButton::clicked, this, &BusinessPanel::Refresh);
  connect(list_, &QTreeWidget::itemActivated, this, &BusinessPanel::OpenItem);
}

void BusinessPanel::Clear() {
  rows_.clear();
  list_->clear();
  footer_->clear();
  emit countChanged(0);
}

void BusinessPanel::Refresh() {
  // Clear runs first, so listeners see a count of 0 even when no loader is set or the load fails.
  Clear();
  if (!loader_) return;
  std::string error;
  if (!loader_(rows_, error)) {
    // The loader may have filled part of the vector before failing; dropping it keeps RowCount and
    // Rows at zero whenever the footer shows an error.
    rows_.clear();
    footer_->setText(gbk::ToQString(error));
    return;
  }
  for (size_t row = 0; row < rows_.size(); ++row) {
    QStringList cells;
    for (const Column& column : columns_) {
      cells << gbk::ToQString(FieldOf(rows_[row], column.field));
    }
    auto* item = new QTreeWidgetItem(list_, cells);
    // The row index lives in column 0's user data. That is how OpenItem maps an activated item
    // back to its record in rows_.
    item->setData(0, Qt::UserRole, static_cast<int>(row));
    for (int column = 0; column < cells.size(); ++column) item->setToolTip(column, cells[column]);
  }
  // Columns fit their texts up to a share of the panel; longer texts end in "…" (whole in the
  // tool tip) rather than pushing the last columns out of sight.
  int widest = std::max(kNarrowestColumn, list_->viewport()->width() / std::max(1, list_->columnCount()));
  // For example, with a 600-pixel viewport and 4 columns, every column but the last is capped at
  // 150 pixels. With 10 columns the share would be 60, so the floor of 72 applies. The last column
  // is skipped because the header stretches it over the remaining width.
  for (int column = 0; column + 1 < list_->columnCount(); ++column) {
    list_->resizeColumnToContents(column);
    list_->setColumnWidth(column, std::min(list_->columnWidth(column), widest));
  }
  footer_->setText(rows_.empty() ? QStringLiteral("暂无记录") : QStringLiteral("共 %1 笔").arg(rows_.size()));
  emit countChanged(static_cast<int>(rows_.size()));
}

int BusinessPanel::RowCount() const { return static_cast<int>(rows_.size()); }

void BusinessPanel::OpenItem(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  int row = item->data(0, Qt::UserRole).toInt();
  // Any index outside rows_ is ignored rather than used to read the vector.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  emit opened(rows_[static_cast<size_t>(row)]);
}
