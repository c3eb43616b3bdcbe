#pragma once
// NVProperty: one record, field name to value, in byte-wise key order.
// NVPropertyVector: the records of one section, in their list order.
#include <string_view>

#include "nvmap.h"

using NVProperty = NVMap<NVString>;
using NVPropertyVector = NVVector<NVProperty>;

// The value of `field` in `record`, or an empty text when the record lacks it (never inserts).
inline const NVString& FieldOf(const NVProperty& record, std::string_view field) {
  static const NVString empty;
  auto it = record.find(field);
  return it == record.end() ? empty : it->second;
}
