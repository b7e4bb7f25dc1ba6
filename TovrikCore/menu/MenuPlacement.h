#pragma once

#include "TovrikCore/geometry/ScreenGeometry.h"

// Where a hold menu opens next to the selected text.
namespace MenuPlacement {

// The distance between the text and the menu, so the menu never covers what it acts on.
inline constexpr double gap = 4.0;

// The top-left point (y up) at which a menu of `menuHeight` opens beside `anchor` (the selected
// text) within `screen` (the visible frame of the screen that shows the anchor): below when it fits,
// else above when it fits there, else on the side with more room (ties below). The x coordinate is
// always the anchor's left edge, and the point is not clamped: the menu itself keeps on screen.
ScreenPoint origin(double menuHeight, const ScreenRect &anchor, const ScreenRect &screen);

} // namespace MenuPlacement
