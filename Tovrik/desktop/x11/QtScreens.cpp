/*
 * Turns Qt's current screen geometries into core rectangles, the primary screen's first.
 */
#include "Tovrik/desktop/x11/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

QList<ScreenRect> QtScreens::frames() const
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    // The other screens are converted with the primary's height too, not their own, so that all
    // share one origin.
    const double height = primary->geometry().height();
    QList<ScreenRect> frames{ScreenCoordinates::toCore(QRectF(primary->geometry()), height)};
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            frames << ScreenCoordinates::toCore(QRectF(screen->geometry()), height);
    }
    return frames;
}
