#pragma once
// TProperties: the flat property text, one "key=value" per line, and the map it fills.
//
// Keys are kept in byte-wise order; of duplicate keys in one text the first wins. There is no
// escaping: a value holding CR or LF cannot be stored. Every failure is a false result; after
// a failed LoadFromStream, ParseLine or Load (of an opened file) the map is empty, while a
// failed open or short read leaves it unchanged.
#include <cstddef>
#include <string_view>

#include "formats/nvproperty.h"

class TProperties {
 public:
  TProperties() = default;
  virtual ~TProperties() = default;
  TProperties(const TProperties&) = default;
  TProperties(TProperties&&) noexcept = default;
  TProperties& operator=(const TProperties&) = default;
  TProperties& operator=(TProperties&&) noexcept = default;

  // Writes "#comment" CR LF (when comment is not empty) and ToString() to path, replacing the
  // file; true only if it opened and every byte was written.
  bool Save(const NVString& path, std::string_view comment = {}) const;
  // Reads the whole file (created empty when create is true and it is missing) and parses it.
  bool Load(const NVString& path, bool create = false);
  // Parses a text; a negative length means up to the first NUL.
  bool LoadFromStream(const char* text, std::ptrdiff_t length = -1);
  bool LoadFromStream(std::string_view text);
  // Parses one line: it must hold '=' and neither CR nor LF; key before the first '=', value
  // after it, untrimmed; inserted only when the key is absent. A bad line clears the map.
  bool ParseLine(std::string_view line);

  // key=value CR LF for each entry in key order.
  NVString ToString() const;

  NVString GetProperty(std::string_view key, std::string_view defaultValue) const;
  // The value, or empty; never inserts.
  NVString operator[](std::string_view key) const;
  bool AddProperty(std::string_view key, std::string_view value);
  bool RemoveProperty(std::string_view key);
  bool ModifyProperty(std::string_view key, std::string_view value);
  void Clear() { map_.clear(); }
  bool IsEmpty() const { return map_.empty(); }
  int GetSize() const { return static_cast<int>(map_.size()); }
  // Key or value at a position in key order; empty when the position is out of range.
  NVString GetKey(int index) const;
  NVString GetProperty(int index) const;
  // The first key, in key order, whose value equals value; empty when none.
  NVString GetKey(std::string_view value) const;
  // Position of key in key order; GetSize() when absent.
  int IndexOf(std::string_view key) const;
  bool ContainsKey(std::string_view key) const { return map_.find(key) != map_.end(); }

  const NVProperty& Map() const { return map_; }

 private:
  NVProperty map_;
};
