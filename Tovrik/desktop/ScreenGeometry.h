#pragma once

#include <QRect>
#include <QRectF>

#include <optional>

// The one place where the window system's coordinates (origin at the top left of the first
// screen, y growing downwards) become the core's (origin at the bottom left, y growing upwards).
namespace ScreenGeometry {

// x and size stay; y is the first screen's bottom edge minus the rectangle's bottom edge. None
// without a screen.
inline std::optional<QRectF> toCore(const QRectF &windowSystemRect, const QRect &firstScreen)
{
    if (firstScreen.isEmpty())
        return std::nullopt;
    const qreal screenBottom = firstScreen.y() + firstScreen.height();
    const qreal rectBottom = windowSystemRect.y() + windowSystemRect.height();
    return QRectF(windowSystemRect.x(), screenBottom - rectBottom, windowSystemRect.width(),
                  windowSystemRect.height());
}

} // namespace ScreenGeometry
