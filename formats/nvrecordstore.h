#pragma once
// NVRecordStore: the shared, read-only storage of compact records (see nvproperty.h).
//
// A reader puts every value of a record-set text, and every field name once, into one byte
// buffer, and describes each record as a run of field entries (name and value as positions in
// that buffer, names in byte-wise order, no duplicates). The records of one text share the
// store; it is freed with the last record that refers to it. Once the reader has finished, a
// store never changes, so records sharing it may be read and released on different threads.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// One field of a compact record: its name and value as positions in the store's bytes.
struct NVFieldRef {
  std::uint32_t name;
  std::uint32_t nameSize;
  std::uint32_t value;
  std::uint32_t valueSize;
};

class NVRecordStore {
 public:
  NVRecordStore() = default;
  NVRecordStore(const NVRecordStore&) = delete;
  NVRecordStore& operator=(const NVRecordStore&) = delete;

  std::string_view Name(const NVFieldRef& field) const { return {bytes_.get() + field.name, field.nameSize}; }
  std::string_view Value(const NVFieldRef& field) const { return {bytes_.get() + field.value, field.valueSize}; }
  const NVFieldRef* Fields(std::uint32_t first) const { return fields_.data() + first; }

  // Reference counting by the records that share the store (and the reader while it fills it).
  void Retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Filling, for the readers. Positions must stay below 2^32.
  std::size_t ByteSize() const { return size_; }
  std::size_t ByteCapacity() const { return capacity_; }
  // Room for at least `capacity` bytes in all (moves the bytes when it grows).
  void ReserveBytes(std::size_t capacity) {
    if (capacity <= capacity_) return;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
  }
  // Gives back the room beyond the bytes in use.
  void ShrinkBytes() {
    if (capacity_ == size_) return;
    std::unique_ptr<char[]> fitted(size_ > 0 ? new char[size_] : nullptr);
    if (size_ > 0) std::memcpy(fitted.get(), bytes_.get(), size_);
    bytes_ = std::move(fitted);
    capacity_ = size_;
  }
  // Appends `text` and returns its position.
  std::uint32_t AppendBytes(std::string_view text) {
    if (size_ + text.size() > capacity_) ReserveBytes(std::max(size_ + text.size(), capacity_ * 2));
    const auto at = static_cast<std::uint32_t>(size_);
    CopyShort(bytes_.get() + size_, text.data(), text.size());
    size_ += text.size();
    return at;
  }
  std::vector<NVFieldRef>& FieldRefs() { return fields_; }

  // Byte copy and comparison tuned for field names and values, which are mostly a few bytes
  // long: done inline with at most four loads, the library call only past 16 bytes.
  static void CopyShort(char* to, const char* from, std::size_t size) {
    if (size > 16) {
      std::memcpy(to, from, size);
    } else if (size >= 8) {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + size - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + size - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + size - 4, &tail, 4);
    } else if (size > 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
  }
  static bool EqualShort(const char* a, const char* b, std::size_t size) {
    if (size > 16) return std::memcmp(a, b, size) == 0;
    if (size >= 8) {
      std::uint64_t a0, a1, b0, b1;
      std::memcpy(&a0, a, 8);
      std::memcpy(&a1, a + size - 8, 8);
      std::memcpy(&b0, b, 8);
      std::memcpy(&b1, b + size - 8, 8);
      return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (size >= 4) {
      std::uint32_t a0, a1, b0, b1;
      std::memcpy(&a0, a, 4);
      std::memcpy(&a1, a + size - 4, 4);
      std::memcpy(&b0, b, 4);
      std::memcpy(&b1, b + size - 4, 4);
      return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
  }

 private:
  ~NVRecordStore() = default;

  std::atomic<std::size_t> refs_{0};
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<NVFieldRef> fields_;
};
