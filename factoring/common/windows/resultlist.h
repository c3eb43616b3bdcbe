#pragma once
// The factoring windows' result lists: a list's columns are one table, a row per column with its
// caption, the field that fills it, its width and its alignment, so that captions, the column
// field list and widths cannot drift apart.
//
//   const TColumn kColumns[] = {{"保理业务编号", "CONNUM"}, {"发票金额", "C_IVCAMT", 100}, ...};
//   factoring::SetUpResultList(lvResult, kColumns);
#include <Qt>
#include <span>

#include "formats/nvstring.h"

class TNVListView;

namespace factoring {

struct TColumn {
  const char* caption;  // UTF-8 design text
  const char* field;    // the field shown, usually a C_ display field for amounts and codes
  int width = 0;        // pixels; 0: fitted to the caption and the first lines
  // 0: left, except amount display fields, which are right-aligned
  Qt::Alignment alignment = {};
};

using TColumns = std::span<const TColumn>;

// The column field list of `columns` ("CONNUM; TRXNBR; ...").
NVString FieldList(TColumns columns);

// Columns, captions, widths and alignments of `list`; whole-line selection, no editing.
void SetUpResultList(TNVListView* list, TColumns columns);
// After a fill: columns without a set width wide enough for their captions and the first lines;
// a width the user gave a column in an earlier session stays.
void FitColumns(TNVListView* list);
// After a query that ran to its end: the count below the list and in the status line, or that
// nothing was found (resultlistactions.h).
void ShowFound(TNVListView* list);

}  // namespace factoring
