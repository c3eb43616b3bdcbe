#pragma once
// TIni: the sectioned key-value text — named sections, each a list of key, '=', value pairs in
// the order read or added; a key may occur more than once in a section. Sections are kept in
// byte-wise name order.
//
// GetSection, GetSectionAsProperty and ListKey create a missing section (empty) as a side
// effect; the other readers do not.
#include <string_view>
#include <utility>

#include "formats/nvmap.h"
#include "formats/nvproperty.h"

using NVPair = std::pair<NVString, NVString>;
using NVPairVector = std::vector<NVPair>;

class TIni {
 public:
  TIni() = default;
  virtual ~TIni() = default;
  TIni(const TIni&) = default;
  TIni(TIni&&) noexcept = default;
  TIni& operator=(const TIni&) = default;
  TIni& operator=(TIni&&) noexcept = default;

  void Clear();

  // Clears, then parses line by line: lines trimmed of spaces; empty, ';' and '#' lines skipped;
  // "[name]" starts a section (name trimmed); other lines are pairs split at the first '=' and
  // not trimmed; lines before the first header are dropped; a section without pair lines is not
  // created; a repeated header adds to the earlier pairs.
  void LoadFromStream(std::string_view text);
  // Clears, then parses by blocks between header lines (see the header rule in docs/formats.md);
  // each block goes through ParseVecPair and replaces an earlier section of the same name; an
  // empty block gives a section with no pairs.
  void FromString(std::string_view text);
  // "[name]" CR LF per section, then "key=value" CR LF per pair. No escaping.
  NVString ToString() const;

  // Splits one line at the first '=', key and value trimmed of spaces; a value holding 's',
  // 'c', '/' or '>' has its line-break tokens restored. An empty line or a line without '='
  // gives an empty key and value.
  static NVPair ParsePairStr(std::string_view line);
  // Appends one pair per line of a block (LF-separated, CR before LF dropped): lines whose first
  // character other than space and tab is '#' or ';' and empty lines are skipped, every other
  // line goes through ParsePairStr.
  static void ParseVecPair(std::string_view text, NVPairVector& pairs);
  // Appends one pair per line, split at the first '=' without trimming; a line without '='
  // gives (line, "").
  static void AddVecPair(NVPairVector& pairs, const NVStringVector& lines);

  void AddSection(std::string_view name, const NVStringVector& lines);
  NVString GetProperty(std::string_view section, std::string_view key) const;
  bool ContainsKey(std::string_view section, std::string_view key) const;
  NVString GetKey(std::string_view section, std::string_view value) const;
  NVStringVector ListKey(std::string_view section);
  NVPairVector GetSection(std::string_view section);
  // Of duplicate keys the last one wins.
  NVProperty GetSectionAsProperty(std::string_view section);
  // Appends the record's entries, in key order, to the section (created when missing).
  void AddProperty(std::string_view section, const NVProperty& record);
  // Replaces the first pair of that key, or appends one; creates the section when missing.
  void WriteProperty(std::string_view section, std::string_view key, std::string_view value);
  // Replaces the whole section by the record's entries.
  void WriteProperty(std::string_view section, const NVProperty& record);
  bool HasSection(std::string_view name) const;
  NVStringVector ListSection() const;
  int GetSize() const;
  // The name at index in byte-wise order; empty when index is out of range.
  NVString GetSectionName(int index) const;

  // Remove leading, trailing or both runs of the space character (tabs and breaks stay).
  static NVString TrimLeft(std::string_view text);
  static NVString TrimRight(std::string_view text);
  static NVString Trim(std::string_view text);

  const NVMap<NVPairVector>& Sections() const { return sections_; }

 private:
  NVPairVector& SectionOf(std::string_view section);

  NVMap<NVPairVector> sections_;
};
