#pragma once
// TNVRecordModel: the table model behind TNVListView. Each line keeps its whole record; the
// columns show the fields of the column field list. Texts are converted for the screen only
// when a cell is drawn. Lines hold their records compact (NVProperty::Compacted): a record read
// from an answer is shared, not copied, and one built field by field is packed into one block,
// so filling and reading back copy no field and a drawn cell reads its text in place.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "formats/nvproperty.h"
#include "nvcomponents/nvcomponentsexport.h"

class NVCOMPONENTS_EXPORT TNVRecordModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TNVRecordModel(QObject* parent = nullptr);

  // Splits a column field list ("TRXNBR; BUSCOD; C_STATUS") into field names.
  static NVStringVector ParseColumns(const NVString& columns);

  // Sets the shown fields; existing lines keep their records.
  void SetColumns(const NVStringVector& fields);
  const NVStringVector& Columns() const { return fields_; }
  // Column titles on screen; a column without a title shows its field name.
  void SetCaptions(const QStringList& captions);
  const QStringList& Captions() const { return captions_; }
  // The alignment of column `column`'s cells (left and vertically centred when not set).
  void SetAlignment(int column, Qt::Alignment alignment);
  // How a column's values read: text, amounts (ordered as numbers, "1,234.50" too) or dates
  // (YYYYMMDD, shown as YYYY-MM-DD and ordered as dates). Text unless set.
  enum class ColumnKind { Text, Amount, Date };
  void SetColumnKind(int column, ColumnKind kind);
  ColumnKind Kind(int column) const;
  void SetCheckable(bool checkable);
  bool Checkable() const { return checkable_; }

  void Append(const NVPropertyVector& rows);
  // Takes the records over (the vector is left empty).
  void Append(NVPropertyVector&& rows);
  void Append(const NVProperty& record);
  void Clear();
  int Count() const { return static_cast<int>(lines_.size()); }
  // The record of line `row` (0 <= row < Count()).
  const NVProperty& Record(int row) const { return lines_[static_cast<size_t>(row)].record; }
  void SetRecord(int row, const NVProperty& record);
  bool Checked(int row) const { return lines_[static_cast<size_t>(row)].checked; }
  void SetChecked(int row, bool checked);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Orders the lines by `column` as its kind reads; lines that compare equal keep their order,
  // and each keeps its record, its check and its selection. A column out of range does nothing.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  struct Line {
    NVProperty record;
    bool checked = false;
  };
  std::vector<Line> lines_;
  NVStringVector fields_;
  QStringList captions_;
  std::vector<Qt::Alignment> alignments_;
  std::vector<ColumnKind> kinds_;
  bool checkable_ = false;
};
