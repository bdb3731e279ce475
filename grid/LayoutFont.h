#pragma once
// The windows are laid out for "MS Sans Serif" 8 pt. Where that face is not
// installed, fontconfig picks a far wider one and texts are cut short, so the
// name is mapped once, for every window, to an installed face of close widths.
//
// A window drawn larger than its layout (the user's zoom, a large system
// font) scales its pixel sizes and fonts by one factor: `scale` below.

#include <QFont>

// Call once, after the application object exists and before any window.
void MapLayoutFont();

// The windows' own font: "MS Sans Serif", 8 points.
QFont LayoutFont();

// `font` drawn `scale` times as many pixels high as the layout has it on a
// 96 dpi screen: on a screen of higher dpi its points already grow, and the
// layout's pixels grow with the scale instead. Exactly `font` at 1 and 96 dpi.
QFont ScaledFont(QFont font, double scale);

// The system font's height in pixels when nobody chose one: the toolkit's
// 9 points at 96 dpi, beside which the layout's 8 points were drawn.
inline constexpr double kUsualSystemFontPixels = 12.0;

// How much larger than usual the system font is: at least 1, so a small
// one leaves the layout as it is.
double SystemFontScale();
