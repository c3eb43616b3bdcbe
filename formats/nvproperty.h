#pragma once
// NVProperty: one record, field name to value, in byte-wise key order.
// NVPropertyVector: the records of one section, in their list order.
//
// NVProperty is used exactly like std::map<NVString, NVString, std::less<>>: operator[] inserts
// a missing field with an empty value; find/contains/count read without inserting and take a
// std::string_view or a C string without building a key; iteration yields
// std::pair<const NVString, NVString> in key order; references and iterators stay valid while
// other fields are inserted or erased, so `rec["CCYNBR"] = rec["C_CCYNBR"]` is sound.
//
// Storage. A record that a reader made (or Compacted() made) starts compact: its fields are
// positions in an NVRecordStore that all records of the same text share, so reading an answer
// costs one byte buffer and one small entry per field instead of a tree node and two strings per
// field, copying such a record shares the store, and freeing the records frees a few buffers.
// The first use of an operation that hands out a reference or an iterator (operator[], at, find,
// begin/end, insert, emplace, erase, lower_bound, ...) gives the record its own std::map, once;
// from then on it is an ordinary map. size, empty, contains, count, comparison, copying, moving,
// the record-set writers, FieldView and ForEachField read a compact record as it is.
//
// Threads: as with a standard container, one record is used from one thread at a time, even
// through const members (they may give a compact record its map). Records that share a store
// may be used on different threads.
#include <algorithm>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "formats/nvmap.h"
#include "formats/nvrecordstore.h"

class NVRecordBuilder;

class NVProperty {
  using Map = NVMap<NVString>;

 public:
  using key_type = Map::key_type;
  using mapped_type = Map::mapped_type;
  using value_type = Map::value_type;
  using size_type = Map::size_type;
  using difference_type = Map::difference_type;
  using key_compare = Map::key_compare;
  using value_compare = Map::value_compare;
  using allocator_type = Map::allocator_type;
  using reference = Map::reference;
  using const_reference = Map::const_reference;
  using pointer = Map::pointer;
  using const_pointer = Map::const_pointer;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;
  using reverse_iterator = Map::reverse_iterator;
  using const_reverse_iterator = Map::const_reverse_iterator;
  using node_type = Map::node_type;
  using insert_return_type = Map::insert_return_type;

  NVProperty() noexcept = default;
  NVProperty(std::initializer_list<value_type> fields) : map_(fields) {}
  template <class InputIt>
  NVProperty(InputIt first, InputIt last) : map_(first, last) {}

  NVProperty(const NVProperty& other)
      : map_(other.map_), store_(other.store_), first_(other.first_), count_(other.count_) {
    if (store_ != nullptr) store_->Retain();
  }
  NVProperty(NVProperty&& other) noexcept
      : map_(std::move(other.map_)),
        store_(std::exchange(other.store_, nullptr)),
        first_(std::exchange(other.first_, 0)),
        count_(std::exchange(other.count_, 0)) {}
  ~NVProperty() { ReleaseStore(); }

  NVProperty& operator=(const NVProperty& other) {
    if (this != &other) {
      NVProperty copy(other);
      swap(copy);
    }
    return *this;
  }
  NVProperty& operator=(NVProperty&& other) noexcept {
    if (this != &other) {
      ReleaseStore();
      map_ = std::move(other.map_);
      store_ = std::exchange(other.store_, nullptr);
      first_ = std::exchange(other.first_, 0);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  NVProperty& operator=(std::initializer_list<value_type> fields) {
    ReleaseStore();
    map_ = fields;
    return *this;
  }

  // Iterators (give a compact record its map).
  iterator begin() { return Tree().begin(); }
  const_iterator begin() const { return Tree().begin(); }
  const_iterator cbegin() const { return begin(); }
  iterator end() { return Tree().end(); }
  const_iterator end() const { return Tree().end(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return Tree().rbegin(); }
  const_reverse_iterator rbegin() const { return Tree().rbegin(); }
  const_reverse_iterator crbegin() const { return rbegin(); }
  reverse_iterator rend() { return Tree().rend(); }
  const_reverse_iterator rend() const { return Tree().rend(); }
  const_reverse_iterator crend() const { return rend(); }

  // Capacity (never gives a compact record its map).
  bool empty() const noexcept { return store_ != nullptr ? count_ == 0 : map_.empty(); }
  size_type size() const noexcept { return store_ != nullptr ? count_ : map_.size(); }
  size_type max_size() const noexcept { return map_.max_size(); }

  // Element access.
  mapped_type& operator[](const key_type& key) { return Tree()[key]; }
  mapped_type& operator[](key_type&& key) { return Tree()[std::move(key)]; }
  mapped_type& at(const key_type& key) { return Tree().at(key); }
  const mapped_type& at(const key_type& key) const { return Tree().at(key); }

  // Modifiers.
  void clear() noexcept {
    ReleaseStore();
    map_.clear();
  }
  std::pair<iterator, bool> insert(const value_type& value) { return Tree().insert(value); }
  std::pair<iterator, bool> insert(value_type&& value) { return Tree().insert(std::move(value)); }
  template <class P>
  requires std::is_constructible_v<value_type, P&&> std::pair<iterator, bool> insert(P&& value) {
    return Tree().insert(std::forward<P>(value));
  }
  iterator insert(const_iterator hint, const value_type& value) { return Tree().insert(hint, value); }
  iterator insert(const_iterator hint, value_type&& value) { return Tree().insert(hint, std::move(value)); }
  template <class P>
  requires std::is_constructible_v<value_type, P&&> iterator insert(const_iterator hint, P&& value) {
    return Tree().insert(hint, std::forward<P>(value));
  }
  template <class InputIt>
  void insert(InputIt first, InputIt last) {
    Tree().insert(first, last);
  }
  void insert(std::initializer_list<value_type> fields) { Tree().insert(fields); }
  insert_return_type insert(node_type&& node) { return Tree().insert(std::move(node)); }
  iterator insert(const_iterator hint, node_type&& node) { return Tree().insert(hint, std::move(node)); }
  template <class M>
  std::pair<iterator, bool> insert_or_assign(const key_type& key, M&& value) {
    return Tree().insert_or_assign(key, std::forward<M>(value));
  }
  template <class M>
  std::pair<iterator, bool> insert_or_assign(key_type&& key, M&& value) {
    return Tree().insert_or_assign(std::move(key), std::forward<M>(value));
  }
  template <class M>
  iterator insert_or_assign(const_iterator hint, const key_type& key, M&& value) {
    return Tree().insert_or_assign(hint, key, std::forward<M>(value));
  }
  template <class M>
  iterator insert_or_assign(const_iterator hint, key_type&& key, M&& value) {
    return Tree().insert_or_assign(hint, std::move(key), std::forward<M>(value));
  }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    return Tree().emplace(std::forward<Args>(args)...);
  }
  template <class... Args>
  iterator emplace_hint(const_iterator hint, Args&&... args) {
    return Tree().emplace_hint(hint, std::forward<Args>(args)...);
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const key_type& key, Args&&... args) {
    return Tree().try_emplace(key, std::forward<Args>(args)...);
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(key_type&& key, Args&&... args) {
    return Tree().try_emplace(std::move(key), std::forward<Args>(args)...);
  }
  template <class... Args>
  iterator try_emplace(const_iterator hint, const key_type& key, Args&&... args) {
    return Tree().try_emplace(hint, key, std::forward<Args>(args)...);
  }
  template <class... Args>
  iterator try_emplace(const_iterator hint, key_type&& key, Args&&... args) {
    return Tree().try_emplace(hint, std::move(key), std::forward<Args>(args)...);
  }
  iterator erase(iterator position) { return Tree().erase(position); }
  iterator erase(const_iterator position) { return Tree().erase(position); }
  iterator erase(const_iterator first, const_iterator last) { return Tree().erase(first, last); }
  size_type erase(const key_type& key) { return Tree().erase(key); }
  void swap(NVProperty& other) noexcept {
    map_.swap(other.map_);
    std::swap(store_, other.store_);
    std::swap(first_, other.first_);
    std::swap(count_, other.count_);
  }
  node_type extract(const_iterator position) { return Tree().extract(position); }
  node_type extract(const key_type& key) { return Tree().extract(key); }
  void merge(NVProperty& source) { Tree().merge(source.Tree()); }
  void merge(NVProperty&& source) { Tree().merge(source.Tree()); }

  // Lookup. count and contains never give a compact record its map.
  size_type count(const key_type& key) const { return contains(key) ? 1 : 0; }
  template <class K>
  size_type count(const K& key) const {
    return contains(key) ? 1 : 0;
  }
  bool contains(const key_type& key) const { return contains(std::string_view(key)); }
  template <class K>
  bool contains(const K& key) const {
    if constexpr (std::is_convertible_v<const K&, std::string_view>) {
      if (store_ != nullptr) return FindCompact(key) != nullptr;
      return map_.contains(key);
    } else {
      return Tree().contains(key);
    }
  }
  iterator find(const key_type& key) { return Tree().find(key); }
  const_iterator find(const key_type& key) const { return Tree().find(key); }
  template <class K>
  iterator find(const K& key) {
    return Tree().find(key);
  }
  template <class K>
  const_iterator find(const K& key) const {
    return Tree().find(key);
  }
  std::pair<iterator, iterator> equal_range(const key_type& key) { return Tree().equal_range(key); }
  std::pair<const_iterator, const_iterator> equal_range(const key_type& key) const { return Tree().equal_range(key); }
  template <class K>
  std::pair<iterator, iterator> equal_range(const K& key) {
    return Tree().equal_range(key);
  }
  template <class K>
  std::pair<const_iterator, const_iterator> equal_range(const K& key) const {
    return Tree().equal_range(key);
  }
  iterator lower_bound(const key_type& key) { return Tree().lower_bound(key); }
  const_iterator lower_bound(const key_type& key) const { return Tree().lower_bound(key); }
  template <class K>
  iterator lower_bound(const K& key) {
    return Tree().lower_bound(key);
  }
  template <class K>
  const_iterator lower_bound(const K& key) const {
    return Tree().lower_bound(key);
  }
  iterator upper_bound(const key_type& key) { return Tree().upper_bound(key); }
  const_iterator upper_bound(const key_type& key) const { return Tree().upper_bound(key); }
  template <class K>
  iterator upper_bound(const K& key) {
    return Tree().upper_bound(key);
  }
  template <class K>
  const_iterator upper_bound(const K& key) const {
    return Tree().upper_bound(key);
  }

  key_compare key_comp() const { return map_.key_comp(); }
  value_compare value_comp() const { return map_.value_comp(); }
  allocator_type get_allocator() const noexcept { return map_.get_allocator(); }

  friend bool operator==(const NVProperty& a, const NVProperty& b) {
    if (a.size() != b.size()) return false;
    if (a.store_ == nullptr && b.store_ == nullptr) return a.map_ == b.map_;
    if (a.store_ == b.store_ && a.first_ == b.first_) return true;
    return Compare(a, b) == 0;
  }
  friend std::strong_ordering operator<=>(const NVProperty& a, const NVProperty& b) { return Compare(a, b); }
  friend void swap(NVProperty& a, NVProperty& b) noexcept { a.swap(b); }
  template <class Predicate>
  friend size_type erase_if(NVProperty& record, Predicate predicate) {
    return std::erase_if(record.Tree(), predicate);
  }

  // Reading without giving a compact record its map.

  // Calls visit(name, value) for every field in key order, both as std::string_view. The views
  // stay valid while the record is neither changed nor destroyed; `visit` must not change it.
  template <class Visit>
  void ForEachField(Visit&& visit) const {
    if (store_ != nullptr) {
      const NVFieldRef* field = store_->Fields(first_);
      for (std::uint32_t i = 0; i < count_; ++i, ++field) visit(store_->Name(*field), store_->Value(*field));
      return;
    }
    for (const auto& [name, value] : map_) visit(std::string_view(name), std::string_view(value));
  }
  // The value of `field` in `value`; false (and `value` unchanged) when the record lacks it.
  bool Lookup(std::string_view field, std::string_view& value) const {
    if (store_ != nullptr) {
      const NVFieldRef* found = FindCompact(field);
      if (found == nullptr) return false;
      value = store_->Value(*found);
      return true;
    }
    auto it = map_.find(field);
    if (it == map_.end()) return false;
    value = it->second;
    return true;
  }
  // True while the record reads from a shared store (it has not needed its own map yet).
  bool IsCompact() const noexcept { return store_ != nullptr; }
  // An equal record in compact form: this record itself when it is compact, else a copy whose
  // fields are packed into one store of its own (far cheaper to keep, copy and free than the
  // map when many records are held, as in a list).
  NVProperty Compacted() const;

 private:
  friend class NVRecordBuilder;

  // Takes over one reference to `store`.
  NVProperty(NVRecordStore* store, std::uint32_t first, std::uint32_t count) noexcept
      : store_(store), first_(first), count_(count) {}

  Map& Tree() const {
    if (store_ != nullptr) Expand();
    return map_;
  }
  void Expand() const;
  void ReleaseStore() const noexcept {
    if (store_ == nullptr) return;
    std::exchange(store_, nullptr)->Release();
    first_ = 0;
    count_ = 0;
  }
  const NVFieldRef* FindCompact(std::string_view key) const {
    const NVFieldRef* begin = store_->Fields(first_);
    const NVFieldRef* end = begin + count_;
    const NVRecordStore& store = *store_;
    const NVFieldRef* it = std::lower_bound(
        begin, end, key, [&store](const NVFieldRef& field, std::string_view k) { return store.Name(field) < k; });
    return it != end && store.Name(*it) == key ? it : nullptr;
  }
  static std::strong_ordering Compare(const NVProperty& a, const NVProperty& b);

  // Invariant: while store_ is set, map_ is empty and the fields are store_'s [first_, +count_).
  mutable Map map_;
  mutable NVRecordStore* store_ = nullptr;
  mutable std::uint32_t first_ = 0;
  mutable std::uint32_t count_ = 0;
};

using NVPropertyVector = NVVector<NVProperty>;

inline void NVProperty::Expand() const {
  Map tree;
  const NVFieldRef* field = store_->Fields(first_);
  for (std::uint32_t i = 0; i < count_; ++i, ++field)
    tree.emplace_hint(tree.end(), std::piecewise_construct, std::forward_as_tuple(store_->Name(*field)),
                      std::forward_as_tuple(store_->Value(*field)));
  map_.swap(tree);
  ReleaseStore();
}

inline NVProperty NVProperty::Compacted() const {
  if (store_ != nullptr || map_.empty()) return *this;
  std::size_t bytes = 0;
  for (const auto& [name, value] : map_) bytes += name.size() + value.size();
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return *this;
  auto* store = new NVRecordStore;
  store->Retain();
  NVProperty compact(store, 0, static_cast<std::uint32_t>(map_.size()));
  std::vector<NVFieldRef>& fields = store->FieldRefs();
  store->ReserveBytes(bytes);
  fields.reserve(map_.size());
  for (const auto& [name, value] : map_) {
    const std::uint32_t nameAt = store->AppendBytes(name);
    const std::uint32_t valueAt = store->AppendBytes(value);
    fields.push_back(
        {nameAt, static_cast<std::uint32_t>(name.size()), valueAt, static_cast<std::uint32_t>(value.size())});
  }
  return compact;
}

inline std::strong_ordering NVProperty::Compare(const NVProperty& a, const NVProperty& b) {
  if (a.store_ == nullptr && b.store_ == nullptr) return a.map_ <=> b.map_;
  // Both records in key order, field by field: name first, then value (as the map compares).
  struct Fields {
    explicit Fields(const NVProperty& record) : record(record) {}
    bool Done() const { return record.store_ != nullptr ? index == record.count_ : it == record.map_.end(); }
    std::string_view Name() const {
      return record.store_ != nullptr ? record.store_->Name(record.store_->Fields(record.first_)[index])
                                      : std::string_view(it->first);
    }
    std::string_view Value() const {
      return record.store_ != nullptr ? record.store_->Value(record.store_->Fields(record.first_)[index])
                                      : std::string_view(it->second);
    }
    void Next() {
      if (record.store_ != nullptr)
        ++index;
      else
        ++it;
    }
    const NVProperty& record;
    std::uint32_t index = 0;
    Map::const_iterator it = record.map_.begin();
  };
  Fields x(a), y(b);
  for (; !x.Done() && !y.Done(); x.Next(), y.Next()) {
    if (auto order = x.Name() <=> y.Name(); order != 0) return order;
    if (auto order = x.Value() <=> y.Value(); order != 0) return order;
  }
  if (!x.Done()) return std::strong_ordering::greater;
  if (!y.Done()) return std::strong_ordering::less;
  return std::strong_ordering::equal;
}

// The value of `field` in `record`, or an empty text when the record lacks it (never inserts).
inline const NVString& FieldOf(const NVProperty& record, std::string_view field) {
  static const NVString empty;
  auto it = record.find(field);
  return it == record.end() ? empty : it->second;
}

// The same as a view, without giving a compact record its map; valid while the record is
// neither changed nor destroyed.
inline std::string_view FieldView(const NVProperty& record, std::string_view field) {
  std::string_view value;
  record.Lookup(field, value);
  return value;
}
