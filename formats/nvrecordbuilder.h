#pragma once
// NVRecordBuilder: how the readers make compact records (see nvproperty.h).
//
// Fields are added one by one to the current record, then TakeRecord hands the record out.
// Every value is copied into the builder's current store; a field name is stored once when the
// record repeats the name its predecessor had at the same position (answers list the same
// fields in every record). A record whose fields did not arrive in strictly ascending byte-wise
// order is sorted, and of duplicate names the later value is kept, as a map would have it.
//
// Stores are filled up to about `storeBytes` (a record is never split; a larger one makes its
// store grow) and then a new one is started, so that a large text becomes a series of
// moderate allocations that the allocator reuses, and a record kept after the others are freed
// keeps only its own store alive. Positions in a store are 32-bit: a single record too large
// for that is handed out as an ordinary map.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "formats/nvproperty.h"

class NVRecordBuilder {
 public:
  static constexpr std::size_t kStoreBytes = 64 * 1024;
  static constexpr std::size_t kPositionLimit = std::numeric_limits<std::uint32_t>::max();

  // `textSize`: the length of the text being read, so that a short text reserves no more than
  // it needs. The limits are lower only in tests.
  explicit NVRecordBuilder(std::size_t textSize, std::size_t storeBytes = kStoreBytes,
                           std::size_t positionLimit = kPositionLimit);
  ~NVRecordBuilder();
  NVRecordBuilder(const NVRecordBuilder&) = delete;
  NVRecordBuilder& operator=(const NVRecordBuilder&) = delete;

  void AddField(std::string_view name, std::string_view value);
  // The current record (empty when no field was added); the next field starts a new record.
  NVProperty TakeRecord();

 private:
  void StartStore(std::size_t textSize);
  void ReleaseStore();
  void OrderCurrentRecord();
  void MoveCurrentRecordToMap();

  std::size_t storeBytes_;
  std::size_t storeFields_;
  std::size_t positionLimit_;
  NVRecordStore* store_ = nullptr;
  std::uint32_t first_ = 0;          // the current record's first field entry
  std::uint32_t previousFirst_ = 0;  // the record handed out last, whose names are reused
  std::uint32_t previousCount_ = 0;
  bool ordered_ = true;       // the current record's names arrived strictly ascending
  bool lastMatched_ = false;  // the last field added had the predecessor's name there
  bool oversized_ = false;    // the current record is being built as a map
  NVProperty oversizedRecord_;
};
