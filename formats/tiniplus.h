#pragma once
// TIniPlus: the record-set text — named sections, each an ordered list of records. It is the
// body of every request to the bank host and of every answer.
//
// Sections are kept in byte-wise name order; record order inside a section is preserved; field
// order inside a record is byte-wise key order. Indexes are 0-based; a negative index counts as
// out of range (PutField and PutProperty then append, readers return nothing).
// GetField, GetProperty and GetSectionSize create a missing section (empty) as a side effect,
// so a later ToStream writes its header line; IsSectionExist does not.
#include <string_view>

#include "formats/nviniplus.h"
#include "formats/nvproperty.h"
#include "formats/recordsettext.h"

class TIniPlus {
 public:
  TIniPlus();
  virtual ~TIniPlus();
  TIniPlus(const TIniPlus&) = default;
  TIniPlus(TIniPlus&&) noexcept = default;
  TIniPlus& operator=(const TIniPlus&) = default;
  TIniPlus& operator=(TIniPlus&&) noexcept = default;

  // The whole set as text: per section "[name]" CR LF, then one line per record.
  NVString ToStream() const;

  // Replaces the whole content by the parsed text. escapeBreaks first runs ReplaceRetChar with
  // the two tokens, so that line breaks inside values survive. Never fails: malformed text
  // reads as what it holds (see LoadStream's rules in docs/formats.md).
  void LoadStream(std::string_view text, bool escapeBreaks = false);

  // Sets field in record index when the section has more than index records; otherwise
  // appends a new record holding only that field (creating the section when missing).
  void PutField(std::string_view section, std::string_view field, std::string_view value, int index = 0);
  // Replaces record index, or appends record when there is no such record.
  void PutProperty(std::string_view section, const NVProperty& record, int index = 0);
  // The section's records become a copy of records; the section is created when missing.
  void SetVecProperty(std::string_view section, const NVPropertyVector& records);

  // The field's value in record index; empty when the record or field is missing.
  NVString GetField(std::string_view section, std::string_view field, int index = 0);
  // Copies every field of record index into record (other fields already in it stay).
  void GetProperty(NVProperty& record, std::string_view section, int index = 0);
  int GetSectionSize(std::string_view section);
  bool IsSectionExist(std::string_view section) const;
  NVStringVector ListSectionName() const;
  // Appends the records of each of other's sections to the section of the same name.
  void Add(const TIniPlus& other);
  void Clear();

  // Direct access to the sections, for code that moves whole sets (the transaction channel).
  const NVIniPlus& Sections() const { return sections_; }
  NVIniPlus& Sections() { return sections_; }

  // One record line without the record separator; see RecordSetText::AppendRecord.
  NVString ToString(const NVProperty& record, std::string_view separator = " ;", bool trailing = true) const;
  // Each record as by the previous form with trailing true, followed by recordSeparator.
  NVString ToString(const NVPropertyVector& records, std::string_view fieldSeparator = " ;",
                    std::string_view recordSeparator = "\r\n") const;

  // Splits text at every occurrence of separator. Empty pieces are kept, and the rest after
  // the last separator is always appended: "A=1 ;B=2 ;" gives "A=1", "B=2", "". An empty
  // separator gives the whole text as one piece.
  static void ParseString(std::string_view text, std::string_view separator, NVStringVector& pieces);
  // Parses one record line into record (cleared first): pieces that are not empty, do not
  // begin with ';' or '#' and hold '=' give name (before the first '=') and value (after it),
  // neither trimmed; a later piece of the same name wins; other pieces are ignored.
  static void ParseString(std::string_view text, NVProperty& record, std::string_view separator = " ;");
  // Escapes the line breaks that lie inside values: a break stays when it ends a header line
  // (the last character before it other than CR and LF is ']'), ends a record (preceded by
  // " ;") or begins a header (followed by '['); every other CR LF or lone CR becomes crlfToken
  // and every other lone LF becomes lfToken.
  static NVString ReplaceRetChar(std::string_view text, std::string_view crlfToken, std::string_view lfToken);

 private:
  NVPropertyVector& SectionOf(std::string_view section);

  NVString recordSeparator_;
  NVString fieldSeparator_;
  NVString crlfToken_;
  NVString lfToken_;
  NVIniPlus sections_;
};
