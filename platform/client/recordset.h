#pragma once
// The client's use of the record-set text: reading the bank's answers and writing the record
// lines the host context stores.
#include <string>
#include <string_view>

#include "formats/nviniplus.h"
#include "formats/nvproperty.h"

namespace recordset {

NVIniPlus Read(std::string_view text);
// The whole set as record-set text.
std::string Write(const NVIniPlus& sections);
// One record line ("NAME=value ;" per field, line breaks as tokens), without CR LF.
std::string Line(const NVProperty& record);
// Record lines, each ended by CR LF.
std::string Lines(const NVPropertyVector& records);
// A one-section, one-record request text.
std::string Request(const std::string& section, const NVProperty& record);
// The first record of a section, or an empty record.
NVProperty First(const NVIniPlus& sections, std::string_view section);

}  // namespace recordset
