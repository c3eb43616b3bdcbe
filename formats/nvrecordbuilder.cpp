/*
 * Packs the fields of successive records into a shared NVRecordStore and hands each record out as
 * a compact NVProperty over its slice. Callers add fields with AddField and end each record with
 * TakeRecord. A record is sorted only when its names arrived out of order. A record that would
 * pass the position limit is built in an ordinary map instead. A full store is replaced by a fresh
 * one, and ReleaseStore trims a store before the builder drops its reference.
 */
#include "formats/nvrecordbuilder.h"

#include <algorithm>
#include <cstring>

namespace {

// Field entries a store reserves: about one for every 16 bytes of names and values.
constexpr std::size_t kBytesPerField = 16;

}  // namespace

// Both budgets are at least 1: storeBytes 65536 allows 4096 field entries. The position limit is
// capped at kPositionLimit.
NVRecordBuilder::NVRecordBuilder(std::size_t textSize, std::size_t storeBytes, std::size_t positionLimit)
    : storeBytes_(std::max<std::size_t>(storeBytes, 1)),
      storeFields_(std::max<std::size_t>(storeBytes_ / kBytesPerField, 1)),
      positionLimit_(std::min(positionLimit, kPositionLimit)) {
  StartStore(textSize);
}

NVRecordBuilder::~NVRecordBuilder() { ReleaseStore(); }

// The store goes to the records alone, without the room reserved for records that never came.
void NVRecordBuilder::ReleaseStore() {
  std::vector<NVFieldRef>& fields = store_->FieldRefs();
  // Entries past first_ belong to a record that was started but never taken. Trimming happens only
  // when more than an eighth is unused: with 900 bytes used of 1200, 300 > 112, so the bytes
  // shrink.
  fields.resize(first_);
  if (store_->ByteCapacity() - store_->ByteSize() > store_->ByteSize() / 8) store_->ShrinkBytes();
  if (fields.capacity() - fields.size() > fields.size() / 8) fields.shrink_to_fit();
  store_->Release();
  store_ = nullptr;
}

void NVRecordBuilder::StartStore(std::size_t textSize) {
  if (store_ != nullptr) ReleaseStore();
  store_ = new NVRecordStore;
  store_->Retain();
  store_->ReserveBytes(std::min(textSize, storeBytes_));
  store_->FieldRefs().reserve(std::min(textSize / 4 + 1, storeFields_));
  first_ = 0;
  previousFirst_ = 0;
  previousCount_ = 0;
}

void NVRecordBuilder::AddField(std::string_view name, std::string_view value) {
  if (oversized_) {
    oversizedRecord_.insert_or_assign(NVString(name), NVString(value));
    return;
  }
  NVRecordStore& store = *store_;
  std::vector<NVFieldRef>& fields = store.FieldRefs();
  // Positions in NVFieldRef are 32-bit. Once this field would pass the limit, the current record
  // moves to oversizedRecord_, and its remaining fields follow it there until TakeRecord.
  if (store.ByteSize() + name.size() + value.size() > positionLimit_ || fields.size() >= positionLimit_) {
    MoveCurrentRecordToMap();
    oversizedRecord_.insert_or_assign(NVString(name), NVString(value));
    return;
  }
  const std::size_t position = fields.size() - first_;
  bool matched = false;
  std::uint32_t nameAt = 0;
  // When the name equals the previous record's name at the same position, its bytes are reused and
  // only the value is appended.
  if (position < previousCount_) {
    const NVFieldRef& before = fields[previousFirst_ + position];
    matched = before.nameSize == name.size() &&
              NVRecordStore::EqualShort(store.Name(before).data(), name.data(), name.size());
    nameAt = before.name;
  }
  // Two neighbours that both match the (sorted) predecessor are in order already.
  if (position > 0 && ordered_ && !(matched && lastMatched_) && !(store.Name(fields.back()) < name)) ordered_ = false;
  lastMatched_ = matched;
  if (!matched) nameAt = store.AppendBytes(name);
  const std::uint32_t valueAt = store.AppendBytes(value);
  fields.push_back(
      {nameAt, static_cast<std::uint32_t>(name.size()), valueAt, static_cast<std::uint32_t>(value.size())});
}

// The record so far becomes a map; the store is left to the records already handed out.
void NVRecordBuilder::MoveCurrentRecordToMap() {
  std::vector<NVFieldRef>& fields = store_->FieldRefs();
  oversizedRecord_.clear();
  for (std::size_t i = first_; i < fields.size(); ++i)
    oversizedRecord_.insert_or_assign(NVString(store_->Name(fields[i])), NVString(store_->Value(fields[i])));
  fields.resize(first_);
  oversized_ = true;
}

// Sorts the current record's entries by name; of equal names the one added last stays.
void NVRecordBuilder::OrderCurrentRecord() {
  std::vector<NVFieldRef>& fields = store_->FieldRefs();
  const NVRecordStore& store = *store_;
  auto begin = fields.begin() + first_;
  std::stable_sort(begin, fields.end(),
                   [&store](const NVFieldRef& a, const NVFieldRef& b) { return store.Name(a) < store.Name(b); });
  auto kept = begin;
  for (auto it = begin; it != fields.end(); ++it) {
    // After the stable sort, equal names keep their add order, so the last of each run is the
    // latest value, as insert_or_assign would leave it.
    const bool lastOfItsName = it + 1 == fields.end() || store.Name(*(it + 1)) != store.Name(*it);
    if (lastOfItsName) *kept++ = *it;
  }
  fields.erase(kept, fields.end());
}

NVProperty NVRecordBuilder::TakeRecord() {
  if (oversized_) {
    oversized_ = false;
    NVProperty record = std::move(oversizedRecord_);
    oversizedRecord_.clear();
    // The next record starts in a fresh store; the old one stays with the records already handed
    // out.
    StartStore(storeBytes_);
    return record;
  }
  if (!ordered_) OrderCurrentRecord();
  ordered_ = true;
  std::vector<NVFieldRef>& fields = store_->FieldRefs();
  const auto count = static_cast<std::uint32_t>(fields.size() - first_);
  // An empty record takes no store reference and leaves the previous-record state as it was.
  if (count == 0) return {};
  store_->Retain();
  NVProperty record(store_, first_, count);
  previousFirst_ = first_;
  previousCount_ = count;
  first_ = static_cast<std::uint32_t>(fields.size());
  const std::size_t bytes = store_->ByteSize();
  // The store counts as full at seven-eighths of either budget or past half the position limit.
  // With storeBytes 4096 that is 3584 bytes, which leaves room below the limit for the next
  // record.
  const bool full = bytes >= storeBytes_ - storeBytes_ / 8 || fields.size() >= storeFields_ - storeFields_ / 8 ||
                    bytes > positionLimit_ / 2 || fields.size() > positionLimit_ / 2;
  if (full) StartStore(storeBytes_);
  return record;
}
