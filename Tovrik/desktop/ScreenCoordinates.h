#pragma once

#include "TovrikCore/geometry/ScreenGeometry.h"

#include <QList>
#include <QPointF>
#include <QRectF>

// The one conversion between the desktop's top-left, y-down coordinates and the core's y-up form,
// against the height of the primary screen. Each pair is exact inverses.
namespace ScreenCoordinates {

inline ScreenRect toCore(const QRectF &rect, double primaryHeight)
{
    return ScreenRect(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

inline QRectF fromCore(const ScreenRect &rect, double primaryHeight)
{
    return QRectF(rect.minX(), primaryHeight - rect.maxY(), rect.width(), rect.height());
}

inline ScreenPoint toCore(const QPointF &point, double primaryHeight)
{
    return ScreenPoint{point.x(), primaryHeight - point.y()};
}

inline QPointF fromCore(const ScreenPoint &point, double primaryHeight)
{
    return QPointF(point.x, primaryHeight - point.y);
}

} // namespace ScreenCoordinates
