#pragma once
// Keeps a result list's columns within the list's width by narrowing its long text columns
// (names, whose cells show their whole text as a tool tip), so that the columns that matter
// (numbers, dates, amounts, states) stay in view without scrolling sideways. The columns give way
// in the order given, each keeping at least `minimum` pixels; a width the user gave a column stays; as the list grows
// the narrowed columns widen again up to their fitted width. Beyond that the list scrolls.
#include <initializer_list>

class TNVListView;

namespace factoring {

// Watches `list` from now on: fits at once, whenever the list's width changes, and when
// FitToWidth(list) is called after its columns were fitted to new lines (FitColumns).
void NarrowToWidth(TNVListView* list, std::initializer_list<int> narrowable, int minimum);
void FitToWidth(TNVListView* list);

}  // namespace factoring
