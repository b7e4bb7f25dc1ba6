#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The chip's small icons, drawn as strokes so they stay sharp at any scale and take the chip's
// foreground colour. Names follow the chip's symbol names; an unknown name draws nothing.
namespace Symbols {

void draw(QPainter &painter, const QString &name, const QRectF &box, const QColor &color, qreal weight = 1.6);

} // namespace Symbols
