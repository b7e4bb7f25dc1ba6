#include "Tovrik/desktop/ScreenLayout.h"

#include <cmath>

std::optional<ScreenRect> ScreenLayout::visibleFrameFor(const ScreenRect &anchor) const
{
    const QList<Screen> all = screens();
    const ScreenRect grown = anchor.grownBy(1);
    for (const Screen &screen : all) {
        if (screen.frame.intersects(grown))
            return screen.visibleFrame;
    }
    if (all.isEmpty())
        return std::nullopt;
    return all.first().visibleFrame;
}

QPoint ScreenLayout::toDesktop(const ScreenPoint &point) const
{
    return QPoint(int(std::lround(point.x)), int(std::lround(primaryHeight() - point.y)));
}

QRect ScreenLayout::toDesktop(const ScreenRect &rect) const
{
    return QRect(int(std::lround(rect.minX())), int(std::lround(primaryHeight() - rect.maxY())),
                 int(std::lround(rect.width())), int(std::lround(rect.height())));
}

ScreenRect ScreenLayout::fromDesktop(const QRectF &rect) const
{
    return ScreenRect(rect.x(), primaryHeight() - rect.y() - rect.height(), rect.width(), rect.height());
}
