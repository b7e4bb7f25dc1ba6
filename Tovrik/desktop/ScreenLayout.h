#pragma once

#include "TovrikCore/geometry/ScreenGeometry.h"

#include <QList>
#include <QRectF>
#include <QPoint>
#include <QRect>

#include <optional>

// The screens as the chip and the hold menus place themselves on them, in the core's y-up form
// (origin at the bottom left of the primary screen, like the pointer location), and the one
// conversion back to the window system's top-left coordinates.
class ScreenLayout
{
public:
    struct Screen
    {
        ScreenRect frame;
        ScreenRect visibleFrame; // without panels and docks
        friend bool operator==(const Screen &, const Screen &) = default;
    };

    virtual ~ScreenLayout() = default;
    // In the desktop's order; the primary screen first.
    virtual QList<Screen> screens() const = 0;
    virtual ScreenPoint pointer() const = 0;
    // The primary screen's height, which the conversion needs.
    virtual double primaryHeight() const = 0;

    // The visible frame of the first screen that an anchor touches (grown by one point, so that a
    // zero-size anchor at the pointer still finds its screen); else the primary screen's; none
    // when there is no screen at all.
    std::optional<ScreenRect> visibleFrameFor(const ScreenRect &anchor) const;

    QPoint toDesktop(const ScreenPoint &point) const;
    // The window-system rectangle (top-left origin) of a y-up rectangle.
    QRect toDesktop(const ScreenRect &rect) const;
    ScreenRect fromDesktop(const QRectF &rect) const;
};

// The desktop layer hands y-up rectangles over as QRectF (x, y = bottom edge, width, height).
inline ScreenRect screenRect(const QRectF &yUp)
{
    return ScreenRect(yUp.x(), yUp.y(), yUp.width(), yUp.height());
}
