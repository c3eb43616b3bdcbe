#pragma once
// TNVListView: a record list with columns. Every line keeps its whole record, so fields that
// are not shown come back unchanged. A click on a column heading orders the lines by that column
// as its kind reads (TNVRecordModel::SetColumnKind), a second click reverses; lines added later
// join that order. Reading back (Get, indexes) follows the order shown. Keys: Home/End (and Ctrl+Home/End) select the
// first/last line; Tab into a filled list selects its first line. The "marked" lines are the checked ones when the list
// shows check boxes, otherwise the selected ones.
#include <QTableView>

#include "nvcomponents/tnvrecordmodel.h"

class NVCOMPONENTS_EXPORT TNVListView : public QTableView {
  Q_OBJECT
 public:
  explicit TNVListView(QWidget* parent = nullptr);

  // Appends one line per record; `columns` is the column field list ("A; B; C"). A list that
  // differs from the current one replaces the columns (existing lines keep their records).
  void Add(const NVPropertyVector& rows, const NVString& columns);
  // As Add, taking the records over: the vector is left empty.
  void Add(NVPropertyVector&& rows, const NVString& columns);
  void Add(const NVProperty& record, const NVString& columns);
  // Reads the lines back (appended to `rows`): all lines, or only the marked ones when
  // `markedOnly`. Returns the number of records appended.
  int Get(NVPropertyVector& rows, const NVString& columns, bool markedOnly) const;
  // Reads line `item` into `record` (replacing its content); false when there is no such line.
  bool Get(NVProperty& record, const NVString& columns, int item) const;
  // The selected (current) line; false when none is selected.
  bool GetSelected(NVProperty& record, const NVString& columns) const;
  // Replaces the record of the selected line; false when none is selected.
  bool SetSelected(const NVProperty& record, const NVString& columns);

  void Clear();
  int Count() const { return model_->Count(); }
  // The selected line, or -1.
  int SelectedIndex() const;
  void SetSelectedIndex(int row);
  void SetCheckBoxes(bool on) { model_->SetCheckable(on); }
  bool CheckBoxes() const { return model_->Checkable(); }
  bool Checked(int row) const { return model_->Checked(row); }
  void SetChecked(int row, bool checked) { model_->SetChecked(row, checked); }
  // Sets the shown fields without adding lines.
  void SetColumns(const NVString& columns);
  void SetColumnCaptions(const QStringList& captions) { model_->SetCaptions(captions); }
  void SetColumnAlignment(int column, Qt::Alignment alignment) { model_->SetAlignment(column, alignment); }
  void SetColumnKind(int column, TNVRecordModel::ColumnKind kind) { model_->SetColumnKind(column, kind); }
  TNVRecordModel* Model() const { return model_; }

 protected:
  // Home/End (with or without Ctrl) go to the first/last line and select it; a filled list
  // entered by Tab selects its current (first) line when none is selected (listviewkeys.cpp).
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void UseColumns(const NVString& columns);
  // Puts the lines back in the order the user chose, after lines were added.
  void KeepOrder();

  TNVRecordModel* model_;
};
