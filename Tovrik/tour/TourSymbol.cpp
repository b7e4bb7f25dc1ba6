/*
 * Draws named line symbols with a painter and wraps one symbol in a fixed-size widget. Each shape
 * is given in fractions of a centred square, so it scales with the box, and the stroke width
 * follows the same size. The name selects the shape, and for some shapes its suffix selects a
 * filled form. The widget keeps a name and either a fixed colour or a colour function, and hands
 * them to the painting function at each paint.
 */
#include "Tovrik/tour/TourSymbol.h"

#include "Tovrik/widgets/AccessibleRole.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace TourSymbol {

void paint(QPainter &painter, const QString &name, const QRectF &box, const QColor &color)
{
    // The largest centred square keeps symbols undistorted: a 40 by 20 box gives a side of 20,
    // starting 10 from the left.
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // The stroke is a twelfth of the side but at least 1.2: a side of 24 gives 2, and sides below
    // 14.4 get the minimum.
    const double w = std::max(1.2, s / 12);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // Consulted only by the circled check and the warning triangle; the bubble is filled under
    // either name.
    const bool filled = name.endsWith(QLatin1String(".fill"));

    // The prefix match accepts the plain and the filled name alike.
    if (name.startsWith(QLatin1String("checkmark.circle"))) {
        // A stroke is centred on its outline, so the inset keeps its outer half inside the square.
        const QRectF circle = r.adjusted(w, w, -w, -w);
        QPainterPath check;
        check.moveTo(at(0.3, 0.52));
        check.lineTo(at(0.45, 0.66));
        check.lineTo(at(0.72, 0.36));
        if (filled) {
            painter.setBrush(color);
            painter.drawEllipse(circle);
            // On a filled disc the check would vanish in the symbol's own colour, so it is white
            // and 1.3 times as wide.
            painter.setPen(QPen(Qt::white, w * 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        } else {
            painter.drawEllipse(circle);
        }
        // Qt fills an open path as if it were closed, so a brush left set would turn the check
        // into a solid wedge.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else if (name.startsWith(QLatin1String("exclamationmark.triangle"))) {
        QPainterPath tri;
        tri.moveTo(at(0.5, 0.1));
        tri.lineTo(at(0.94, 0.88));
        tri.lineTo(at(0.06, 0.88));
        tri.closeSubpath();
        painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
        painter.drawPath(tri);
        painter.setPen(QPen(filled ? QColor(Qt::white) : color, w * 1.3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at(0.5, 0.38), at(0.5, 0.6));
        // A point drawn with a round cap is a dot as wide as the pen, which makes the mark's lower
        // part.
        painter.drawPoint(at(0.5, 0.74));
    } else if (name.startsWith(QLatin1String("exclamationmark.bubble"))) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(0.08, 0.12), at(0.92, 0.72)), s * 0.16, s * 0.16);
        bubble.moveTo(at(0.3, 0.7));
        bubble.lineTo(at(0.22, 0.92));
        bubble.lineTo(at(0.48, 0.7));
        painter.setBrush(color);
        // The tail starts at 0.7, inside the body that ends at 0.72. Merging the two removes the
        // inner outline and the gap that the default odd-even fill would leave where they overlap.
        painter.drawPath(bubble.simplified());
        painter.setPen(QPen(Qt::white, w * 1.3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at(0.5, 0.24), at(0.5, 0.46));
        painter.drawPoint(at(0.5, 0.58));
    } else if (name == QLatin1String("lock") || name == QLatin1String("lock.shield")) {
        if (name == QLatin1String("lock.shield")) {
            QPainterPath shield;
            shield.moveTo(at(0.5, 0.05));
            shield.lineTo(at(0.88, 0.2));
            shield.cubicTo(at(0.88, 0.6), at(0.7, 0.82), at(0.5, 0.95));
            shield.cubicTo(at(0.3, 0.82), at(0.12, 0.6), at(0.12, 0.2));
            shield.closeSubpath();
            painter.drawPath(shield);
        }
        // Inside the shield the lock shrinks to 0.55 about the centre, while the stroke keeps its
        // width. With a side of 20, the body's left edge lies 3.3 from the centre instead of 6.
        const double k = name == QLatin1String("lock") ? 1.0 : 0.55;
        const QPointF c = r.center();
        auto lp = [&](double x, double y) {
            return QPointF(c.x() + (x - 0.5) * s * k, c.y() + (y - 0.5) * s * k);
        };
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(lp(0.2, 0.45), lp(0.8, 0.9)), s * 0.05, s * 0.05);
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the upper half. It ends at height 0.4, where the two lines carry the shackle
        // down into the body, whose top is at 0.45.
        painter.drawArc(QRectF(lp(0.3, 0.1), lp(0.7, 0.7)), 0, 180 * 16);
        painter.drawLine(lp(0.3, 0.4), lp(0.3, 0.47));
        painter.drawLine(lp(0.7, 0.4), lp(0.7, 0.47));
    } else if (name == QLatin1String("checkmark.shield")) {
        QPainterPath shield;
        shield.moveTo(at(0.5, 0.05));
        shield.lineTo(at(0.88, 0.2));
        shield.cubicTo(at(0.88, 0.6), at(0.7, 0.82), at(0.5, 0.95));
        shield.cubicTo(at(0.3, 0.82), at(0.12, 0.6), at(0.12, 0.2));
        shield.closeSubpath();
        painter.drawPath(shield);
        QPainterPath check;
        check.moveTo(at(0.33, 0.5));
        check.lineTo(at(0.46, 0.63));
        check.lineTo(at(0.68, 0.38));
        // The check is an open path and relies on the empty brush set at the start.
        painter.drawPath(check);
    } else if (name == QLatin1String("lightbulb")) {
        painter.drawEllipse(QRectF(at(0.24, 0.06), at(0.76, 0.58)));
        painter.drawLine(at(0.38, 0.7), at(0.62, 0.7));
        painter.drawLine(at(0.4, 0.82), at(0.6, 0.82));
        painter.drawLine(at(0.36, 0.52), at(0.38, 0.7));
        painter.drawLine(at(0.64, 0.52), at(0.62, 0.7));
    } else if (name == QLatin1String("clock")) {
        painter.drawEllipse(r.adjusted(w, w, -w, -w));
        painter.drawLine(at(0.5, 0.5), at(0.5, 0.24));
        painter.drawLine(at(0.5, 0.5), at(0.68, 0.6));
    } else if (name == QLatin1String("info.circle")) {
        painter.drawEllipse(r.adjusted(w, w, -w, -w));
        painter.drawLine(at(0.5, 0.45), at(0.5, 0.72));
        painter.drawPoint(at(0.5, 0.3));
    } else if (name == QLatin1String("cursorarrow.click")) {
        QPainterPath arrow;
        arrow.moveTo(at(0.35, 0.3));
        arrow.lineTo(at(0.35, 0.9));
        arrow.lineTo(at(0.5, 0.75));
        arrow.lineTo(at(0.62, 0.95));
        arrow.lineTo(at(0.7, 0.9));
        arrow.lineTo(at(0.58, 0.7));
        arrow.lineTo(at(0.78, 0.68));
        arrow.closeSubpath();
        painter.drawPath(arrow);
        painter.drawLine(at(0.35, 0.05), at(0.35, 0.16));
        painter.drawLine(at(0.12, 0.3), at(0.2, 0.3));
        painter.drawLine(at(0.18, 0.12), at(0.24, 0.18));
        painter.drawLine(at(0.52, 0.12), at(0.46, 0.18));
    } else if (name == QLatin1String("person.crop.circle")) {
        painter.drawEllipse(r.adjusted(w, w, -w, -w));
        painter.drawEllipse(QRectF(at(0.36, 0.2), at(0.64, 0.48)));
        // The shoulders run from 30 to 150 degrees, the top of an ellipse whose box reaches below
        // the square; the drawn part ends near 0.7.
        painter.drawArc(QRectF(at(0.2, 0.56), at(0.8, 1.1)), 30 * 16, 120 * 16);
    } else if (name == QLatin1String("play.fill")) {
        QPainterPath play;
        play.moveTo(at(0.25, 0.15));
        play.lineTo(at(0.85, 0.5));
        play.lineTo(at(0.25, 0.85));
        play.closeSubpath();
        // Without an outline the triangle keeps its exact size.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(play);
    }
    painter.restore();
}

} // namespace TourSymbol

TourSymbolView::TourSymbolView(QString name, QColor color, int size, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_color(color)
{
    setFixedSize(size, size);
    // Every symbol stands beside a text that says the same, or decorates.
    AccessibleRole::decorate(this);
}

// The colour passed on is an unused placeholder, since painting prefers the function once it is
// set.
TourSymbolView::TourSymbolView(QString name, std::function<QColor()> color, int size, QWidget *parent)
    : TourSymbolView(std::move(name), QColor(), size, parent)
{
    m_source = std::move(color);
}

void TourSymbolView::set(const QString &name, const QColor &color)
{
    // With a colour function set, even an equal name and colour must go on, because the function
    // has to be dropped for the fixed colour to show.
    if (m_name == name && m_color == color && !m_source)
        return;
    m_name = name;
    m_color = color;
    m_source = nullptr;
    update();
}

// Leaves the colour or the colour function in place, unlike the setter that takes both.
void TourSymbolView::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    update();
}

void TourSymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // One pixel is kept free on each side: a 16 pixel widget draws in a square of 14, with the
    // minimum stroke of 1.2.
    TourSymbol::paint(painter, m_name, QRectF(rect()).adjusted(1, 1, -1, -1),
                      m_source ? m_source() : m_color);
}
