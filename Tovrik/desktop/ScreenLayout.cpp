/*
 * Picks the screen area for an anchor and converts points and rectangles between the two
 * coordinate systems, using the implementation's screens and primary height.
 */
#include "Tovrik/desktop/ScreenLayout.h"
#include "Tovrik/desktop/ScreenCoordinates.h"

#include <cmath>

std::optional<ScreenRect> ScreenLayout::visibleFrameFor(const ScreenRect &anchor) const
{
    const QList<Screen> all = screens();
    const ScreenRect grown = anchor.grownBy(1);
    for (const Screen &screen : all) {
        // An anchor that touches two screens gets the one listed earlier.
        if (screen.frame.intersects(grown))
            return screen.visibleFrame;
    }
    if (all.isEmpty())
        return std::nullopt;
    return all.first().visibleFrame;
}

QPoint ScreenLayout::toDesktop(const ScreenPoint &point) const
{
    return ScreenCoordinates::fromCore(point, primaryHeight()).toPoint();
}

QRect ScreenLayout::toDesktop(const ScreenRect &rect) const
{
    // With a primary height of 1080, a rectangle from y 100 to 150 gets its top at 930.
    return ScreenCoordinates::fromCore(rect, primaryHeight()).toRect();
}

ScreenRect ScreenLayout::fromDesktop(const QRectF &rect) const
{
    return ScreenCoordinates::toCore(rect, primaryHeight());
}
