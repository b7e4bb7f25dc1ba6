// The tray glyph, rendered as the panel gets it: the band, the empty middle, and the paused slash
// with its cleared channel, at the design's sizes.
#include "Tovrik/shell/MenuBarGlyph.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Rendered at 4x so a pixel is a quarter point and the samples below sit well inside their areas.
constexpr qreal ratio = 4.0;

int alphaAt(const QImage &image, QPointF designPoint)
{
    return qAlpha(image.pixel(int(designPoint.x() * ratio), int(designPoint.y() * ratio)));
}

TEST(MenuBarGlyph, DrawsTheBandTheMiddleAndTheSlash)
{
    const QColor ink(0x20, 0x40, 0x60);
    const QImage plain = MenuBarGlyph::image(0, false, ink, ratio).convertToFormat(QImage::Format_ARGB32);
    const QImage paused = MenuBarGlyph::image(0, true, ink, ratio).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(plain.size(), QSize(72, 72));
    EXPECT_EQ(plain.devicePixelRatio(), ratio);

    const struct
    {
        const char *name;
        QPointF point;
        bool inPlain;
        bool inPaused;
    } samples[] = {
        {"the band, low in the middle", {9.0, 13.0}, true, true},
        {"the outline's top edge", {9.0, 2.5}, true, true},
        {"the empty middle", {9.0, 6.0}, false, false},
        {"the band, in the slash's cleared channel", {6.5, 13.0}, true, false},
        {"the slash, outside the square", {2.0, 16.0}, false, true},
        {"the slash, across the middle", {9.0, 9.0}, false, true},
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(alphaAt(plain, s.point) == 255, s.inPlain) << alphaAt(plain, s.point);
        EXPECT_EQ(alphaAt(plain, s.point) == 0, !s.inPlain) << alphaAt(plain, s.point);
        EXPECT_EQ(alphaAt(paused, s.point) == 255, s.inPaused) << alphaAt(paused, s.point);
        EXPECT_EQ(alphaAt(paused, s.point) == 0, !s.inPaused) << alphaAt(paused, s.point);
    }
    // Drawn in the colour it is given, the panel's text colour.
    const QRgb band = paused.pixel(int(9.0 * ratio), int(13.0 * ratio));
    EXPECT_EQ(QColor(band).rgb(), ink.rgb());
}

TEST(MenuBarGlyph, IsDrawnAtTheSizeAskedForNotScaledUp)
{
    for (const qreal pixelRatio : {1.0, 2.0}) {
        const QImage image = MenuBarGlyph::image(0, true, Qt::black, pixelRatio);
        EXPECT_EQ(image.width(), qRound(18 * pixelRatio));
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(18, 18));
    }
    // The icon a panel reads is drawn afresh at each size it offers, the same drawing at each.
    const QIcon icon = MenuBarGlyph::icon(false, Qt::white);
    for (const QSize size : icon.availableSizes()) {
        const QImage drawn = icon.pixmap(size).toImage();
        EXPECT_EQ(drawn.size(), size);
        const QImage expected = MenuBarGlyph::image(0, false, Qt::white, size.width() / 18.0);
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32),
                  QImage(expected).convertToFormat(QImage::Format_ARGB32))
            << size.width();
    }
}

} // namespace
