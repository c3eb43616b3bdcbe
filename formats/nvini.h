#pragma once
// NVIni: section name to one record.
#include "nviniancestor.h"
#include "nvproperty.h"

using NVIni = NVIniAncestor<NVProperty>;
