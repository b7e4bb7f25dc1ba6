/*
 * Asks Qt afresh on each call for the screens and the pointer, keeping nothing between calls.
 */
#include "Tovrik/desktop/x11/QtScreenLayout.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QList<ScreenLayout::Screen> QtScreenLayout::screens() const
{
    QList<Screen> result;
    QList<QScreen *> all = QGuiApplication::screens();
    // The primary screen first, then the others in the desktop's order.
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (QScreen *screen : all)
        result.append(Screen{fromDesktop(screen->geometry()), fromDesktop(screen->availableGeometry())});
    return result;
}

ScreenPoint QtScreenLayout::pointer() const
{
    const QPoint p = QCursor::pos();
    // Qt's y grows downwards, so it is flipped about the primary screen's height: with 1080, y 100
    // becomes 980 and y 1200, on a screen below, becomes -120.
    return ScreenPoint{double(p.x()), primaryHeight() - p.y()};
}

double QtScreenLayout::primaryHeight() const
{
    QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}
