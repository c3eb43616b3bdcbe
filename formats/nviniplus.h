#pragma once
// NVIniPlus: section name to a list of records — the form the transaction channel uses.
//
// ToText writes exactly the record-set text of TIniPlus::ToStream. FromText is the host reader,
// which differs from TIniPlus::LoadStream:
//  - a header line is one whose first character other than space, tab or CR is '['; the name
//    runs to the last ']' of the line, after which only spaces, tabs and CR may follow;
//  - the text between two headers is the section's block; an empty block gives a section with
//    no records; a repeated header replaces the earlier section; text before the first header
//    is ignored;
//  - in a block, empty lines and lines whose first character other than space and tab is '#'
//    or ';' are skipped; every other line is one record (so a record written as " ;" is lost);
//  - a field ends at each ';' directly after a space; name = text before the first '=', value =
//    the text after it, both with surrounding spaces removed; a field without '=' or with an
//    empty text is ignored; a later field of the same name overwrites the earlier one;
//  - a value holding 's', 'c', '/' or '>' has its CR LF and LF tokens turned back into breaks.
// FromText replaces the whole content and never fails: malformed text reads as what it holds.
#include <string_view>

#include "formats/nviniancestor.h"
#include "formats/nvproperty.h"

class NVIniPlus : public NVIniAncestor<NVPropertyVector> {
 public:
  using NVIniAncestor<NVPropertyVector>::NVIniAncestor;
  NVIniPlus() = default;
  NVIniPlus(const NVIniPlus&) = default;
  NVIniPlus(NVIniPlus&&) noexcept = default;
  NVIniPlus& operator=(const NVIniPlus&) = default;
  NVIniPlus& operator=(NVIniPlus&&) noexcept = default;
  ~NVIniPlus() override = default;

  virtual void FromText(std::string_view text);
  virtual NVString ToText() const;
};
