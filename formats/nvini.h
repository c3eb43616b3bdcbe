#pragma once
// NVIni: section name to one record.
#include "formats/nviniancestor.h"
#include "formats/nvproperty.h"

using NVIni = NVIniAncestor<NVProperty>;
