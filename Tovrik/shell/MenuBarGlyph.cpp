#include "Tovrik/shell/MenuBarGlyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The design, in points of the 18-point square, y growing downwards.
constexpr QRectF outlineRect(2.5, 2.5, 13.0, 13.0);
constexpr qreal cornerRadius = 3.4;
constexpr qreal outlineWidth = 1.5;
// The band's upper edge rises from the left side to the right one.
constexpr QPointF bandStart(2.5, 11.3);
constexpr QPointF bandControl(9.0, 10.3);
constexpr QPointF bandEnd(15.5, 9.0);
// The slash runs from the lower left to the upper right, inset from the square's corners; a
// wider clear channel keeps it apart from the glyph underneath.
constexpr qreal slashInset = 1.5;
constexpr qreal slashChannelWidth = 3.0;
constexpr qreal slashWidth = 1.2;

QPainterPath bandPath()
{
    const qreal right = outlineRect.right();
    const qreal bottom = outlineRect.bottom();
    const qreal left = outlineRect.left();
    QPainterPath band;
    band.moveTo(bandStart);
    band.quadTo(bandControl, bandEnd);
    band.lineTo(right, bottom - cornerRadius);
    // The lower corners follow the outline's rounded corners.
    band.arcTo(
        QRectF(right - 2 * cornerRadius, bottom - 2 * cornerRadius, 2 * cornerRadius, 2 * cornerRadius), 0,
        -90);
    band.lineTo(left + cornerRadius, bottom);
    band.arcTo(QRectF(left, bottom - 2 * cornerRadius, 2 * cornerRadius, 2 * cornerRadius), 270, -90);
    band.closeSubpath();
    return band;
}

class GlyphEngine final : public QIconEngine
{
public:
    GlyphEngine(bool paused, QColor color) : m_paused(paused), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // Draw on a layer of our own: the slash's clear channel must not reach the panel.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage layer(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter layerPainter(&layer);
            MenuBarGlyph::paint(layerPainter, QRectF(QPointF(0, 0), rect.size()), m_paused, m_color);
        }
        painter->drawImage(rect, layer);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            const int side = qMin(size.width(), size.height());
            const QRectF square((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
            MenuBarGlyph::paint(painter, square, m_paused, m_color);
        }
        return QPixmap::fromImage(image);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap drawn = pixmap(size * scale, mode, state);
        drawn.setDevicePixelRatio(scale);
        return drawn;
    }

    // The sizes panels ask for most, at 1x and 2x; any other size is drawn on request too.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(18, 18), QSize(22, 22), QSize(24, 24),
                QSize(32, 32), QSize(36, 36), QSize(44, 44), QSize(48, 48)};
    }

    QIconEngine *clone() const override { return new GlyphEngine(m_paused, m_color); }
    QString key() const override { return QStringLiteral("tovrik-glyph"); }

private:
    bool m_paused;
    QColor m_color;
};

} // namespace

namespace MenuBarGlyph {

void paint(QPainter &painter, const QRectF &rect, bool paused, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / side, rect.height() / side);

    painter.setPen(QPen(color, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outlineRect, cornerRadius, cornerRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(bandPath());

    if (paused) {
        const QLineF slash(slashInset, side - slashInset, side - slashInset, slashInset);
        painter.setBrush(Qt::NoBrush);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, slashChannelWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(slash);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(color, slashWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(slash);
    }
    painter.restore();
}

QImage image(int variant, bool paused, const QColor &color, qreal devicePixelRatio)
{
    Q_UNUSED(variant);
    const int pixels = qRound(side * devicePixelRatio);
    QImage drawn(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        paint(painter, QRectF(0, 0, pixels, pixels), paused, color);
    }
    drawn.setDevicePixelRatio(devicePixelRatio);
    return drawn;
}

QIcon icon(bool paused, const QColor &color)
{
    return QIcon(new GlyphEngine(paused, color));
}

} // namespace MenuBarGlyph
