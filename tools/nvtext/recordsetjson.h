#pragma once
// The JSON form of a record set, so that transcripts can go through jq:
//   {"SECTION": [{"FIELD": "value", ...}, ...], ...}
// Names and values are UTF-8 in JSON and GBK in the record set; both directions convert every
// text through iconv and fail on a byte that does not convert, rather than lose it.
#include <string>
#include <string_view>

#include "formats/nviniplus.h"

// Writes sections as pretty-printed JSON. False (with error set) when a text is not valid GBK.
bool RecordSetToJson(const NVMap<NVPropertyVector>& sections, std::string& json, std::string& error);

// Reads the JSON form into sections. False (with error set) on malformed JSON, a shape other
// than an object of arrays of objects of strings, or a text that has no GBK form.
bool JsonToRecordSet(std::string_view json, NVIniPlus& sections, std::string& error);
