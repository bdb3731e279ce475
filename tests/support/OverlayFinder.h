#pragma once
// The alarm overlay among the top-level windows.

class DesktopOverlay;

// The overlay, shown or not; null when there is none.
DesktopOverlay* Overlay();
// The overlay when it is shown, else null.
DesktopOverlay* ShownOverlay();
// How many overlays are shown (never more than one).
int ShownOverlayCount();
