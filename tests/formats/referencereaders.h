/*
 * Splits text into lines with Lines, trims and splits them, and restores break tokens with
 * Unescape. LoadStream and HostRead use these to build a Sets, and Write turns a Sets back into
 * text. Because Record and Sets are std::map, sections and fields are always kept sorted by name,
 * and a repeated field keeps the value assigned last. AsSets copies the real NVMap result into the
 * same types, so the oracle's output and the real output can be compared directly.
 */
#pragma once
// Plain readers of the record-set text, written straight from its rules with standard maps and
// no attention to speed, and the writer: the oracle that the differential tests and fuzz targets
// hold the real readers (TIniPlus::LoadStream, NVIniPlus::FromText) and writers against.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nvproperty.h"
#include "formats/tiniplus.h"

namespace ReferenceReaders {

using Record = std::map<std::string, std::string>;
using Sets = std::map<std::string, std::vector<Record>>;

// Write emits these two tokens for CR LF and for a lone LF inside a value, and Unescape turns them
// back into line breaks.
inline const std::string kCrLfToken = "<+Rx7Ytsc/>";
inline const std::string kLfToken = "<+Nx7Ytsc/>";

// Splits at each LF and strips one CR just before it. The text after the last LF is always pushed,
// so "a\n" gives {"a", ""}, and a CR at the very end of the text, with no LF after it, stays.
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    std::string line(text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start));
    if (lf == std::string_view::npos) {
      lines.push_back(line);
      return lines;
    }
    // Holds what one run of the tool gave: its standard output as raw bytes and its exit code, or
    // -1 when popen failed or the process did not exit normally, so a crash never matches an
    // expected 0 or 1.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = lf + 1;
  }
}

// The search resumes after the inserted text, so a replacement that contains `from` is never
// scanned again.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

inline std::string Unescape(const std::string& text) {
  return ReplaceAll(ReplaceAll(text, kCrLfToken, "\r\n"), kLfToken, "\n");
}

// Strips only the given characters, by default just spaces, so tabs and CR survive; an all-blank
// string gives "".
inline std::string Trim(const std::string& text, const char* blanks = " ") {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Always returns at least one piece. A trailing separator leaves an empty last piece: "A=1 ;B=2 ;"
// gives {"A=1", "B=2", ""}.
inline std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t hit = text.find(separator); hit != std::string::npos; hit = text.find(separator, start)) {
    pieces.push_back(text.substr(start, hit - start));
    start = hit + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// TIniPlus::LoadStream.
inline Sets LoadStream(std::string_view input, bool escapeBreaks) {
  // With escapeBreaks, the real ReplaceRetChar first turns raw line breaks inside values into
  // tokens, so the oracle shares that step with the code under test.
  const std::string text = escapeBreaks ? TIniPlus::ReplaceRetChar(input, kCrLfToken, kLfToken) : std::string(input);
  Sets sets;
  std::string current;
  std::vector<Record> collected;
  for (const std::string& raw : Lines(text)) {
    // Tokens are restored after Lines has run, so a break restored here stays inside its value and
    // never starts a new line.
    const std::string line = Unescape(Trim(raw));
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // "[]" gives an empty name. The next header will not store it, so its records carry over into
    // the next named section. Records before the first header carry over into that header in the
    // same way.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      if (!current.empty()) {
        // Assigning instead of appending means a repeated header replaces the earlier section of
        // that name.
        sets[current] = collected;
        collected.clear();
      }
      current = line.substr(1, line.size() - 2);
      continue;
    }
    Record record;
    for (const std::string& piece : Split(line, " ;")) {
      // Skips the empty piece left by the trailing separator and any piece that begins with ';' or
      // '#'.
      if (piece.empty() || piece[0] == ';' || piece[0] == '#') continue;
      const std::size_t eq = piece.find('=');
      // The split is at the first '=', so a value may hold '='; names are not trimmed, so "A = 1 "
      // gives the name "A " and the value " 1 ".
      if (eq != std::string::npos) record[piece.substr(0, eq)] = piece.substr(eq + 1);
    }
    // A line with no valid field still adds an empty record.
    collected.push_back(record);
  }
  // A trailing section is kept only if it has records, while an empty section followed by another
  // header was already stored at the assignment above.
  if (!current.empty() && !collected.empty()) sets[current] = collected;
  return sets;
}

// NVIniPlus::FromText, the host reader.
inline Sets HostRead(std::string_view text) {
  Sets sets;
  std::vector<Record>* section = nullptr;
  for (const std::string& line : Lines(text)) {
    // A header starts with '[' after blanks and ends at the last ']' on the line, with only blanks
    // after it; "[A]]" names the section "A]".
    const std::size_t open = line.find_first_not_of(" \t\r");
    const std::size_t close = line.rfind(']');
    if (open != std::string::npos && line[open] == '[' && close != std::string::npos && close > open &&
        line.find_first_not_of(" \t\r", close + 1) == std::string::npos) {
      // Assigning {} empties a repeated section and creates an empty one for a header with no
      // records.
      section = &(sets[line.substr(open + 1, close - open - 1)] = {});
      continue;
    }
    const std::string blankless = Trim(line, " \t");
    // Skips lines before any header, blank lines and comment lines, where blank means spaces and
    // tabs only.
    if (section == nullptr || blankless.empty() || blankless[0] == '#' || blankless[0] == ';') continue;
    Record record;
    // Splits the untrimmed line, drops fields with no '=', trims names and values of spaces only,
    // and restores tokens after trimming.
    for (const std::string& field : Split(line, " ;")) {
      const std::size_t eq = field.find('=');
      if (eq == std::string::npos) continue;
      record[Trim(field.substr(0, eq))] = Unescape(Trim(field.substr(eq + 1)));
    }
    // A line with no fields still adds an empty record, as in "nothing".
    section->push_back(record);
  }
  return sets;
}

// The record-set text of `sets` (what ToStream and ToText write).
inline std::string Write(const Sets& sets) {
  std::string out;
  for (const auto& [name, records] : sets) {
    out += "[" + name + "]\r\n";
    for (const Record& record : records) {
      // An empty record is written as a lone " ;" so that the record still has a line.
      if (record.empty()) out += " ;";
      for (const auto& [field, value] : record) {
        out += field + "=";
        for (std::size_t i = 0; i < value.size(); ++i) {
          // A CR followed by LF becomes one token, and a lone CR also becomes the CR LF token, so
          // it reads back as CR LF.
          if (value[i] == '\r') {
            out += kCrLfToken;
            if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
          } else if (value[i] == '\n') {
            out += kLfToken;
          } else {
            out += value[i];
          }
        }
        out += " ;";
      }
      out += "\r\n";
    }
  }
  return out;
}

// A record set as the oracle's types, read through ForEachField (which leaves records compact).
inline Sets AsSets(const NVMap<NVPropertyVector>& sections) {
  Sets sets;
  for (const auto& [name, records] : sections) {
    // sets[name] creates the entry even when the section has no records, so empty sections are
    // compared too.
    std::vector<Record>& out = sets[name];
    for (const NVProperty& record : records) {
      Record& copy = out.emplace_back();
      record.ForEachField([&copy](std::string_view field, std::string_view value) {
        copy.emplace(std::string(field), std::string(value));
      });
    }
  }
  return sets;
}

}  // namespace ReferenceReaders
