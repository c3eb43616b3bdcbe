/*
 * Converts record sets to and from JSON. The writer walks sections, records and fields in map
 * order and converts each GBK text to UTF-8 as it writes. The reader bounds the bracket depth,
 * parses with RapidJSON, checks the shape level by level and converts each UTF-8 name and value to
 * GBK. Both directions stop at the first failure with error set.
 */
#include "recordsetjson.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "charset.h"

// RapidJSON's member iterators compare through a pre-C++20 operator!= that clang reports as
// ambiguous under C++20 rewriting; the comparison it picks is the intended one.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wambiguous-reversed-operator"
#endif

namespace {

bool ToUtf8(std::string_view gbk, std::string& utf8, std::string& error) {
  std::size_t bad = 0;
  auto converted = ConvertCharset("GBK", "UTF-8", gbk, bad);
  if (!converted) {
    error = "not valid GBK at byte " + std::to_string(bad) + " of \"" + std::string(gbk) + "\"";
    return false;
  }
  utf8 = std::move(*converted);
  return true;
}

bool ToGbk(std::string_view utf8, std::string& gbk, std::string& error) {
  std::size_t bad = 0;
  auto converted = ConvertCharset("UTF-8", "GBK", utf8, bad);
  if (!converted) {
    error = "no GBK form for the text at byte " + std::to_string(bad) + " of \"" + std::string(utf8) + "\"";
    return false;
  }
  gbk = std::move(*converted);
  return true;
}

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

bool WriteText(JsonWriter& writer, std::string_view gbk, bool key, std::string& error) {
  std::string utf8;
  if (!ToUtf8(gbk, utf8, error)) return false;
  const auto length = static_cast<rapidjson::SizeType>(utf8.size());
  // The length is passed explicitly, so a text holding zero bytes is written whole.
  return key ? writer.Key(utf8.data(), length, true) : writer.String(utf8.data(), length, true);
}

bool ReadRecord(const rapidjson::Value& object, NVProperty& record, std::string& error) {
  if (!object.IsObject()) {
    error = "a record must be a JSON object";
    return false;
  }
  for (const auto& member : object.GetObject()) {
    if (!member.value.IsString()) {
      // A non-string value is refused before any conversion, so numbers, booleans, null and nested
      // values never reach the record.
      error = "the value of \"" + std::string(member.name.GetString()) + "\" must be a string";
      return false;
    }
    std::string name, value;
    if (!ToGbk({member.name.GetString(), member.name.GetStringLength()}, name, error)) return false;
    if (!ToGbk({member.value.GetString(), member.value.GetStringLength()}, value, error)) return false;
    // insert_or_assign lets the last of duplicate member names win.
    record.insert_or_assign(std::move(name), std::move(value));
  }
  return true;
}

}  // namespace

// Any failed conversion returns before json is assigned, so json is left untouched and the partial
// buffer is discarded.
bool RecordSetToJson(const NVMap<NVPropertyVector>& sections, std::string& json, std::string& error) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.SetIndent(' ', 2);
  writer.StartObject();
  for (const auto& [name, records] : sections) {
    if (!WriteText(writer, name, true, error)) return false;
    writer.StartArray();
    for (const NVProperty& record : records) {
      writer.StartObject();
      for (const auto& [field, value] : record) {
        if (!WriteText(writer, field, true, error) || !WriteText(writer, value, false, error)) return false;
      }
      writer.EndObject();
    }
    writer.EndArray();
  }
  writer.EndObject();
  json.assign(buffer.GetString(), buffer.GetSize());
  json.push_back('\n');
  return true;
}

// A record set nests three levels (sections, records, fields); far deeper input is refused before
// parsing, so that no nesting depth can exhaust the stack.
constexpr int kMaxJsonDepth = 64;

// Counts opening brackets outside strings. Inside a string a backslash skips the next character,
// so an escaped quote does not end it. For example, [[{}]] peaks at 3, and the 65th nested opening
// bracket returns true. Stray closing brackets may drive depth below zero; the parser then reports
// them.
bool NestsTooDeep(std::string_view json) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if ((c == '[' || c == '{') && ++depth > kMaxJsonDepth)
      return true;
    else if (c == ']' || c == '}')
      --depth;
  }
  return false;
}

bool JsonToRecordSet(std::string_view json, NVIniPlus& sections, std::string& error) {
  // Cleared first, so on failure sections hold only what was read before the failing text,
  // including a partly filled record.
  sections.clear();
  if (NestsTooDeep(json)) {
    error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  rapidjson::Document document;
  document.Parse(json.data(), json.size());
  // The reported offset counts bytes of the UTF-8 input.
  if (document.HasParseError()) {
    error = std::string("malformed JSON at offset ") + std::to_string(document.GetErrorOffset()) + ": " +
            rapidjson::GetParseError_En(document.GetParseError());
    return false;
  }
  if (!document.IsObject()) {
    error = "the record set must be a JSON object of sections";
    return false;
  }
  for (const auto& section : document.GetObject()) {
    if (!section.value.IsArray()) {
      error = "section \"" + std::string(section.name.GetString()) + "\" must be an array of records";
      return false;
    }
    std::string name;
    if (!ToGbk({section.name.GetString(), section.name.GetStringLength()}, name, error)) return false;
    // operator[] merges repeated section names, appending their records to one vector.
    NVPropertyVector& records = sections[name];
    for (const auto& object : section.value.GetArray()) {
      // The record is created in place and filled by ReadRecord; a failure leaves it in the
      // section.
      if (!ReadRecord(object, records.emplace_back(), error)) return false;
    }
  }
  return true;
}
