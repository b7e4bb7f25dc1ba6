#include "Tovrik/shell/AppIcon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

// The sizes panels, title bars and window switchers pick from; larger ones are scaled down from
// 128 by the window manager.
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128};

} // namespace

QIcon AppIcon::icon()
{
    QIcon icon;
    QSvgRenderer renderer(QStringLiteral(":/app.tovrik.Tovrik/icons/app.tovrik.Tovrik.svg"));
    if (renderer.isValid()) {
        for (const int size : sizes) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}
