/*
 * Turns a menu picture's name into an icon. icon() looks the name up in the table and takes the
 * theme's picture if the current theme has it; otherwise drawn() wraps the name and colour in an
 * icon engine. That engine draws nothing until a size is requested, then scales a 16-unit design
 * to fit, and its pixmaps go through the same paint routine. The colour affects only the drawn
 * pictures, not the theme's.
 */
#include "Tovrik/shell/SystemImages.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Mapping
{
    const char *systemImage;
    const char *themeName;
};

// The left-hand names must match those tested in paintPicture(); a name present only here has no
// drawing to fall back on.
constexpr Mapping mappings[] = {
    {"lock.shield", "security-high"},
    {"play.circle", "media-playback-start"},
    {"pause.circle", "media-playback-pause"},
    {"person.crop.circle", "avatar-default"},
};

// Each picture is drawn on a 16-unit square; the line width keeps it legible beside menu text.
constexpr qreal design = 16.0;
constexpr qreal lineWidth = 1.3;

// Expects the caller to have set the pen and an empty brush: outlines use the pen, solid parts
// borrow its colour. An unknown name draws nothing, leaving a transparent picture.
void paintPicture(QPainter &painter, const QString &name)
{
    // Spans 1.5 to 14.5; with half the line width, 0.65, added it reaches 15.15 and stays inside
    // the 16 units.
    const QRectF circle(1.5, 1.5, 13.0, 13.0);
    if (name == QLatin1String("play.circle")) {
        painter.drawEllipse(circle);
        // The corners average to about x = 8, so the triangle looks centred in the circle.
        QPainterPath triangle;
        triangle.moveTo(6.3, 4.9);
        triangle.lineTo(11.3, 8.0);
        triangle.lineTo(6.3, 11.1);
        triangle.closeSubpath();
        painter.fillPath(triangle, painter.pen().color());
    } else if (name == QLatin1String("pause.circle")) {
        painter.drawEllipse(circle);
        // The bars cover 5.6 to 7.2 and 8.8 to 10.4, mirrored about the centre at 8.
        painter.fillRect(QRectF(5.6, 5.0, 1.6, 6.0), painter.pen().color());
        painter.fillRect(QRectF(8.8, 5.0, 1.6, 6.0), painter.pen().color());
    } else if (name == QLatin1String("person.crop.circle")) {
        painter.drawEllipse(circle);
        painter.drawEllipse(QRectF(5.8, 3.9, 4.4, 4.4));
        QPainterPath shoulders;
        shoulders.moveTo(3.8, 12.6);
        shoulders.cubicTo(4.6, 9.9, 11.4, 9.9, 12.2, 12.6);
        // The path is left open and only stroked, so no line joins the ends of the shoulders.
        painter.drawPath(shoulders);
    } else if (name == QLatin1String("lock.shield")) {
        QPainterPath shield;
        shield.moveTo(8.0, 1.2);
        shield.cubicTo(10.2, 2.4, 12.2, 2.9, 14.0, 2.9);
        shield.cubicTo(14.0, 9.0, 12.0, 12.6, 8.0, 14.8);
        shield.cubicTo(4.0, 12.6, 2.0, 9.0, 2.0, 2.9);
        shield.cubicTo(3.8, 2.9, 5.8, 2.4, 8.0, 1.2);
        painter.drawPath(shield);
        painter.fillRect(QRectF(5.8, 7.6, 4.4, 3.4), painter.pen().color());
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse. Its ends lie at y = 7.3, and the stroke's thickness closes the gap to the
        // lock's body at 7.6.
        painter.drawArc(QRectF(6.5, 5.3, 3.0, 4.0), 0, 180 * 16);
    }
}

class PictureEngine final : public QIconEngine
{
public:
    PictureEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / design, rect.height() / design);
        QColor color = m_color;
        // Multiplied rather than set, so a colour that is already translucent fades further: 0.5
        // becomes 0.2.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        painter->setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        paintPicture(*painter, m_name);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is converted.
            QPainter painter(&image);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        return QPixmap::fromImage(image);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(32, 32), QSize(48, 48)};
    }

    QIconEngine *clone() const override { return new PictureEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("tovrik-system-image"); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

namespace SystemImages {

QString themeName(const QString &systemImage)
{
    // An exact, case-sensitive comparison.
    for (const Mapping &mapping : mappings)
        if (systemImage == QLatin1String(mapping.systemImage))
            return QLatin1String(mapping.themeName);
    return {};
}

QIcon drawn(const QString &systemImage, const QColor &color)
{
    // QIcon takes ownership of the engine.
    return QIcon(new PictureEngine(systemImage, color));
}

QIcon icon(const QString &systemImage, const QColor &color)
{
    const QString name = themeName(systemImage);
    // Asking first matters: fromTheme() would give an empty icon for a name the theme lacks, and
    // the drawing would never be used.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return drawn(systemImage, color);
}

} // namespace SystemImages
