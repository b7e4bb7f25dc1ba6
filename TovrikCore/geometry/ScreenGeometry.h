#pragma once

// Plain geometry in screen points with y growing upwards, the form the placement rules are written
// in. The desktop layer converts to and from the window system's y-down pixels at its edge, in one
// place; nothing in the core knows about Qt Gui types.

struct ScreenPoint
{
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const ScreenPoint &, const ScreenPoint &) = default;
};

struct ScreenSize
{
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const ScreenSize &, const ScreenSize &) = default;
};

// A rectangle by its bottom-left origin and its size.
struct ScreenRect
{
    ScreenPoint origin;
    ScreenSize size;

    constexpr ScreenRect() = default;
    constexpr ScreenRect(ScreenPoint origin, ScreenSize size) : origin(origin), size(size) {}
    constexpr ScreenRect(double x, double y, double width, double height) : origin{x, y}, size{width, height}
    {
    }

    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    constexpr double minX() const { return origin.x; }
    constexpr double minY() const { return origin.y; } // the bottom edge
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double maxY() const { return origin.y + size.height; } // the top edge
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }

    friend constexpr bool operator==(const ScreenRect &, const ScreenRect &) = default;
};
