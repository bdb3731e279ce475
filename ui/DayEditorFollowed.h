#pragma once
// The events of the calendars followed, in the day editor after every row of
// the day's own lines: read only, never written back (they are not records).

#include <vector>

#include "core/FollowedSource.h"

class TFormJour;

// Appends one read-only row per event: its hour, its text and its
// calendar's name. Call after FillDayEditor, so that the rows it writes back
// stay the ones before.
void ShowFollowedRows(TFormJour& editor, const std::vector<FollowedLine>& events);
