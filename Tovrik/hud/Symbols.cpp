/*
 * Draws one named icon into a box. Most names only build a path from points given as fractions of
 * the box, and the shared call at the end strokes it. The icons that also need filled dots draw
 * themselves and return early. Every way out restores the painter, so the caller's pen, brush and
 * font survive.
 */
#include "Tovrik/hud/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace Symbols {

namespace {

// Maps fractions to painter coordinates, with (0, 0) the top left corner and y growing downwards:
// in a box 20 wide starting at x = 10, fx 0.18 gives 13.6.
QPointF at(const QRectF &box, qreal fx, qreal fy)
{
    return {box.left() + fx * box.width(), box.top() + fy * box.height()};
}

} // namespace

void draw(QPainter &painter, const QString &name, const QRectF &box, const QColor &color, qreal weight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // With a brush set, drawPath would also fill open strokes, turning the tick into a solid
    // triangle.
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;

    if (name == QLatin1String("checkmark")) {
        path.moveTo(at(box, 0.18, 0.52));
        path.lineTo(at(box, 0.42, 0.76));
        path.lineTo(at(box, 0.84, 0.26));
    } else if (name == QLatin1String("xmark")) {
        path.moveTo(at(box, 0.28, 0.28));
        path.lineTo(at(box, 0.72, 0.72));
        path.moveTo(at(box, 0.72, 0.28));
        path.lineTo(at(box, 0.28, 0.72));
    } else if (name == QLatin1String("chevron.down")) {
        path.moveTo(at(box, 0.22, 0.38));
        path.lineTo(at(box, 0.5, 0.66));
        path.lineTo(at(box, 0.78, 0.38));
    } else if (name == QLatin1String("exclamationmark.circle")) {
        // The pen straddles the outline, so an inset of the full weight keeps the stroke inside
        // the box: at 1.6 it reaches 0.8 outwards and leaves 0.8 free.
        path.addEllipse(box.adjusted(weight, weight, -weight, -weight));
        path.moveTo(at(box, 0.5, 0.26));
        path.lineTo(at(box, 0.5, 0.58));
        // The ring and bar are stroked before the brush is set, or the ring would be filled and
        // hide the mark.
        painter.drawPath(path);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at(box, 0.5, 0.74), weight * 0.7, weight * 0.7);
        painter.restore();
        return;
    } else if (name == QLatin1String("doc.on.clipboard")) {
        // The corner radii are in painter units and do not scale with the box, unlike the points.
        path.addRoundedRect(QRectF(at(box, 0.2, 0.18), at(box, 0.8, 0.92)), 2, 2);
        path.addRoundedRect(QRectF(at(box, 0.36, 0.08), at(box, 0.64, 0.26)), 1.5, 1.5);
        path.moveTo(at(box, 0.34, 0.5));
        path.lineTo(at(box, 0.66, 0.5));
        path.moveTo(at(box, 0.34, 0.68));
        path.lineTo(at(box, 0.58, 0.68));
    } else if (name == QLatin1String("text.cursor")) {
        path.moveTo(at(box, 0.5, 0.14));
        path.lineTo(at(box, 0.5, 0.86));
        path.moveTo(at(box, 0.34, 0.14));
        path.lineTo(at(box, 0.66, 0.14));
        path.moveTo(at(box, 0.34, 0.86));
        path.lineTo(at(box, 0.66, 0.86));
    } else if (name == QLatin1String("translate")) {
        // Two speech marks: a Latin "A" and a stroke glyph, the usual picture of translating.
        path.moveTo(at(box, 0.08, 0.62));
        path.lineTo(at(box, 0.26, 0.14));
        path.lineTo(at(box, 0.44, 0.62));
        // At height 0.45 the slanted legs stand at about 0.144 and 0.376, so the crossbar just
        // meets them.
        path.moveTo(at(box, 0.15, 0.45));
        path.lineTo(at(box, 0.37, 0.45));
        path.moveTo(at(box, 0.54, 0.42));
        path.lineTo(at(box, 0.94, 0.42));
        path.moveTo(at(box, 0.74, 0.32));
        path.lineTo(at(box, 0.74, 0.42));
        path.moveTo(at(box, 0.86, 0.42));
        path.quadTo(at(box, 0.78, 0.78), at(box, 0.56, 0.9));
        path.moveTo(at(box, 0.64, 0.56));
        path.quadTo(at(box, 0.74, 0.78), at(box, 0.94, 0.9));
    } else if (name == QLatin1String("textformat.abc.dottedunderline")) {
        QFont font = painter.font();
        // The size is cut to whole pixels: a box 16 high gives 9.92, so 9.
        font.setPixelSize(int(box.height() * 0.62));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(box.left(), box.top(), box.width(), box.height() * 0.72), Qt::AlignCenter,
                         QStringLiteral("abc"));
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        // The centres run 0.14, 0.32, 0.5, 0.68, 0.86, evenly about the middle and below the
        // text's area, which ends at 0.72.
        for (int i = 0; i < 5; ++i)
            painter.drawEllipse(at(box, 0.14 + i * 0.18, 0.88), weight * 0.45, weight * 0.45);
        painter.restore();
        return;
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace Symbols
