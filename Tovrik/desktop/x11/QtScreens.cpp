#include "Tovrik/desktop/x11/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

QList<QRectF> QtScreens::frames() const
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const double height = primary->geometry().height();
    QList<QRectF> frames{ScreenCoordinates::flipped(QRectF(primary->geometry()), height)};
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            frames << ScreenCoordinates::flipped(QRectF(screen->geometry()), height);
    }
    return frames;
}
