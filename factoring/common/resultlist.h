#pragma once
// How the factoring windows set up their result lists: columns by the column field list with
// their captions, whole-line selection, no editing, amounts right-aligned.
#include <QStringList>

#include "formats/nvstring.h"

class TNVListView;

namespace factoring {

void SetUpResultList(TNVListView* list, const NVString& fields, const QStringList& captions);
// After a fill: columns wide enough for their captions and the first lines.
void FitColumns(TNVListView* list);

}  // namespace factoring
