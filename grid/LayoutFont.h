#pragma once
// The windows are laid out for "MS Sans Serif" 8 pt. Where that face is not
// installed, fontconfig picks a far wider one and texts are cut short, so the
// name is mapped once, for every window, to an installed face of close widths.

#include <QFont>

// Call once, after the application object exists and before any window.
void MapLayoutFont();

// The windows' own font: "MS Sans Serif", 8 points.
QFont LayoutFont();
