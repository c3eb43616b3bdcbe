#pragma once
// A side panel listing records the client reads from the bank (the customer's notices, the
// business waiting for the user's approval). Opening a row emits it; the owner decides which
// module key it calls.
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "formats/nvproperty.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class BusinessPanel : public QWidget {
  Q_OBJECT
 public:
  struct Column {
    QString caption;
    std::string field;  // shown as the field's value, GBK-decoded
  };
  // Fills `rows`, or returns false with `error` set (GBK).
  using Loader = std::function<bool(NVPropertyVector& rows, std::string& error)>;

  BusinessPanel(const QString& objectName, const QString& title, std::vector<Column> columns,
                QWidget* parent = nullptr);

  void SetLoader(Loader loader) { loader_ = std::move(loader); }
  // Runs the loader and shows its rows, or its error in the panel's footer.
  void Refresh();
  void Clear();
  int RowCount() const;
  const NVPropertyVector& Rows() const { return rows_; }

 signals:
  void opened(const NVProperty& record);
  void countChanged(int count);

 private:
  void OpenItem(QTreeWidgetItem* item);

  std::vector<Column> columns_;
  Loader loader_;
  NVPropertyVector rows_;
  QTreeWidget* list_ = nullptr;
  QLabel* footer_ = nullptr;
};
