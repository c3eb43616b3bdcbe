#pragma once
// The bank's factoring notices prepared for their HTML templates: one notice type per bank
// notice, each fetched by its business number (TRXNBR) in the input section NTFCTNFGX and
// answered in the section named after its transaction code with "Z" appended.
//
// Templates mark an empty cell with "&nbsp;" and a tick box with "X"; the preparation turns empty
// values of the blank-marked fields and the flags into those texts, so that a template can place
// every value directly.
#include <string_view>
#include <vector>

#include "formats/nvproperty.h"

class TSysProperty;

namespace factoring {

struct TNoticeType {
  const char* type;           // INTTY1: E01..E05, I01..I09
  const char* code;           // the notice transaction
  bool list;                  // the answer is the notice's lines, not one record
  const char* noDataMessage;  // list types: shown when the answer has no line
  const char* templateFile;   // the notice's HTML template (_formatfile)
};

inline constexpr const char* kNoticeInput = "NTFCTNFGX";

// The fourteen types in the bank's order.
const std::vector<TNoticeType>& NoticeTypes();
// The type whose code equals `intty1` after trimming blanks; null for any other text.
const TNoticeType* FindNoticeType(std::string_view intty1);

enum class NoticeOutcome {
  Ready,    // record (and lines) prepared
  NoLines,  // a list type answered without lines: the record holds the notice number and zero totals
  Empty,    // a one-record type answered nothing
};

// Prepares the notice from the answer section's records. One-record types take the first answer
// record; list types take the answer records as lines and put TRXNBR and the totals into
// `record`. Fields the bank sends under the page's control names (beginning with "_") are dropped.
// `record` and `lines` are replaced.
NoticeOutcome PrepareNotice(const TNoticeType& type, const NVString& trxNbr, const NVPropertyVector& answer,
                            TSysProperty& props, NVProperty& record, NVPropertyVector& lines);

}  // namespace factoring
