#pragma once
// TNVComboBoxEx: a combo box whose items each carry a key: filled from records, from key/text
// pairs or from a code table ("code-text" display); the key is the item's data, as bytes. Texts
// of records and code tables are bank texts (GBK). Its value is the shown text, or the key of
// the selected item when SetYieldKey(true).
#include "nvcomponents/tnvcombobox.h"

class NVCOMPONENTS_EXPORT TNVComboBoxEx : public TNVComboBox {
  Q_OBJECT
 public:
  explicit TNVComboBoxEx(QWidget* parent = nullptr);

  // Replaces the items by one per row showing `field`; the key is the same value.
  void Init(const NVPropertyVector& rows, const NVString& field);
  // Replaces the items by one per row showing `textField`, keyed by `keyField`.
  void InitEx(const NVPropertyVector& rows, const NVString& keyField, const NVString& textField);
  // Replaces the items by the entries of a code table (code -> text), shown as "code-text" and
  // keyed by the code, in code order. With `withBlank` an empty entry (key "") comes first, so
  // that "nothing chosen" can be picked again.
  void Init(const NVProperty& codeTable, bool withBlank);
  // Inserts an item showing an interface text of the current character set (a catalogue text
  // such as the "all" choice) keyed by `key`, before item `index`; the selection stays on its
  // item and no change signal is sent.
  void InsertText(int index, const NVString& key, const NVString& text);
  // Empties the box.
  void Clear();

  // Selects the first item (nothing when empty).
  void IndexFirst();
  // Selects the item with `key`; when there is none, selects nothing if `clearIfMissing`,
  // otherwise keeps the selection. Returns whether the key was found.
  bool IndexStr(const NVString& key, bool clearIfMissing = true);
  // The index of the item with `key`, or -1.
  int FindKeyIndex(const NVString& key) const;
  // The key of the selected item; empty when nothing is selected.
  NVString GetKey() const;
  NVString KeyAt(int index) const;

  void SetYieldKey(bool yieldKey) { yieldKey_ = yieldKey; }
  bool YieldKey() const { return yieldKey_; }

  NVString Value() const override;
  void SetValue(const NVString& value) override;

 private:
  void Append(const NVString& key, const NVString& text);

  bool yieldKey_ = false;
};
