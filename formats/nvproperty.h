#pragma once
// NVProperty: one record, field name to value, in byte-wise key order.
// NVPropertyVector: the records of one section, in their list order.
#include "nvmap.h"

using NVProperty = NVMap<NVString>;
using NVPropertyVector = NVVector<NVProperty>;
