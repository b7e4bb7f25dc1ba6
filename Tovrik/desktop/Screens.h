#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

// The screens' frames as the core's geometry takes them: y grows upwards from the bottom edge of
// the first (primary) screen, like the mouse location. The first frame is the primary screen's.
class Screens
{
public:
    virtual ~Screens() = default;
    virtual QList<QRectF> frames() const = 0;
};

// The one conversion between the desktop's top-left, y-down coordinates and the core's y-up form.
// It is its own inverse: applying it twice gives the original.
namespace ScreenCoordinates {

inline QRectF flipped(const QRectF &rect, double primaryHeight)
{
    return QRectF(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

inline QPointF flipped(const QPointF &point, double primaryHeight)
{
    return QPointF(point.x(), primaryHeight - point.y());
}

} // namespace ScreenCoordinates
