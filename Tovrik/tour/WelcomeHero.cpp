/*
 * Draws the tour's cloth band with its stitch line, hem and hanging emblem, and animates their
 * entrance. The widget keeps one band state: the animation, a new lining or a palette change
 * writes to it and asks for a repaint, and painting just reads it. paintBand() lays the parts down
 * from back to front and calls paintEmblem(), which works in a 1024-unit square and shares cached
 * paths and a cached weave tile. Shadows are drawn into images of their own and softened by
 * boxBlur() before they reach the painter.
 */
#include "Tovrik/tour/WelcomeHero.h"

#include "Tovrik/widgets/AccessibleRole.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <vector>

namespace WelcomeArt {

namespace {

// Takes channels as fractions from 0 to 1, whereas rgb255() below takes whole numbers from 0 to
// 255.
QColor colour(RGB rgb, double opacity = 1)
{
    QColor c = QColor::fromRgbF(float(rgb.red()), float(rgb.green()), float(rgb.blue()));
    c.setAlphaF(float(opacity));
    return c;
}

QColor rgb255(int r, int g, int b, double opacity = 1)
{
    QColor c(r, g, b);
    c.setAlphaF(float(opacity));
    return c;
}

QColor white(double opacity)
{
    return rgb255(255, 255, 255, opacity);
}
QColor black(double opacity)
{
    return rgb255(0, 0, 0, opacity);
}

QColor cloth(bool isDark)
{
    return isDark ? rgb255(29, 31, 37) : rgb255(250, 249, 245);
}

// Seconds of the finish screen's play.
constexpr double playDelay = 0.05;  // the band shows before anything moves
constexpr double hemDuration = 0.7; // the hem draws in
constexpr double stitchDelay = 0.1; // the stitch line follows the hem
constexpr double stitchDuration = 0.9;
constexpr double fadeDuration = 0.2; // with reduce motion: the band fades in
constexpr double dropDuration = 0.95;

// An ease with no set start or end velocity.
double ease(double from, double to, double t)
{
    // Clamping keeps times outside the span at the end values instead of running past them. The
    // curve is flat at both ends and halfway at t = 0.5; at t = 0.25 it has covered 0.15625 of the
    // way.
    t = std::clamp(t, 0.0, 1.0);
    const double s = t * t * (3 - 2 * t);
    return from + (to - from) * s;
}

// The emblem's paths in its 1024-unit design square, built once.
struct EmblemPaths
{
    QPainterPath badge, band, seam;
    EmblemPaths()
    {
        badge.addRoundedRect(QRectF(100, 100, 824, 824), 185.4, 185.4);
        // The control point is the exact midpoint of the two ends, (60 + 964) / 2 = 512 and (640 +
        // 532) / 2 = 586, so the seam is a straight line until that point is moved.
        seam.moveTo(60, 640);
        seam.quadTo(512, 586, 964, 532);
        // Copied while the seam is still open, so stroking the seam later draws the top edge
        // alone. The band reaches past the badge on the left, right and bottom, and relies on the
        // badge clip to trim it.
        band = seam;
        band.lineTo(964, 980);
        band.lineTo(60, 980);
        band.closeSubpath();
    }
};

const EmblemPaths &emblemPaths()
{
    static const EmblemPaths paths;
    return paths;
}

} // namespace

// Each pixel's mean is kept as a running sum that gains the pixel entering the window and loses the
// one leaving it, so a pass costs the same whatever the radius (summing the whole window for every
// pixel made the 1024-pixel emblem take seconds).
void boxBlur(QImage &image, int radius)
{
    // A radius below 1 leaves the image as it is. A radius larger than the image is fine, because
    // the window is cut to the line's length.
    if (radius < 1 || image.isNull())
        return;
    Q_ASSERT(image.depth() == 32);
    const int w = image.width(), h = image.height();
    // Pixels apart along a row and along a column.
    const qsizetype across = 1, down = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *const pixels = reinterpret_cast<QRgb *>(image.bits());
    // Results are written back in place, so each line is first copied here; otherwise the pixels
    // leaving the window would already be blurred. The longer side is enough for both directions.
    std::vector<QRgb> buffer(std::max(w, h));
    QRgb *const line = buffer.data();
    // Three box passes come close to a Gaussian blur. Together they spread a pixel by up to three
    // times the radius, so callers need that much empty margin to avoid a cut edge.
    for (int pass = 0; pass < 3; ++pass) {
        // Columns first, then rows.
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int outer = horizontal ? h : w, inner = horizontal ? w : h;
            const qsizetype step = horizontal ? across : down, lineStep = horizontal ? down : across;
            for (int o = 0; o < outer; ++o) {
                QRgb *const first = pixels + o * lineStep;
                for (int i = 0; i < inner; ++i)
                    line[i] = first[i * step];
                int a = 0, r = 0, g = 0, b = 0;
                auto add = [&](QRgb p, int sign) {
                    a += sign * qAlpha(p);
                    r += sign * qRed(p);
                    g += sign * qGreen(p);
                    b += sign * qBlue(p);
                };
                // Fills the window for pixel 0: itself and up to radius pixels after it, as
                // nothing lies before it.
                for (int k = 0; k < std::min(inner, radius + 1); ++k)
                    add(line[k], 1);
                for (int i = 0; i < inner; ++i) {
                    // Counts just the pixels inside the image, so edges are not mixed with black.
                    // With radius 4 on a long line, pixel 0 averages 5 pixels and pixel 10
                    // averages 9.
                    const int n = std::min(inner - 1, i + radius) - std::max(0, i - radius) + 1;
                    // The channels share one divisor and round down alike, so in a premultiplied
                    // image no colour channel ends up above its alpha.
                    first[i * step] = qRgba(r / n, g / n, b / n, a / n);
                    if (i + radius + 1 < inner)
                        add(line[i + radius + 1], 1);
                    if (i - radius >= 0)
                        add(line[i - radius], -1);
                }
            }
        }
    }
}

// Starts fast and settles slowly. Because of the clamp, a part whose delay has not passed yet
// gives a negative progress and stays at 0.
double drawInCurve(double progress)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.3, 0.8), QPointF(0.3, 1.0), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

// Time counts from the end of playDelay. The emblem waits unseen 14 above its place until 0.35 s,
// falls to 2 below it by 0.77 s, and settles by 0.95 s. At 0.56 s, p is 0.5, which gives y = -6,
// scale 0.98 and opacity 0.5. Neighbouring phases share their end values, so changing one number
// alone makes the emblem jump.
Drop dropAt(double t)
{
    Drop d;
    if (t >= dropDuration)
        return d;
    if (t < 0.35)
        return {-14, 0.96, 0};
    if (t < 0.77) {
        const double p = (t - 0.35) / 0.42;
        return {ease(-14, 2, p), ease(0.96, 1, p), ease(0, 1, p)};
    }
    return {ease(2, 0, (t - 0.77) / 0.18), 1, 1};
}

// Paints one 16 by 16 repeat: pairs of horizontal threads at top left and bottom right, vertical
// ones in the other two quarters, which gives the over-and-under look. The factors vary each
// thread's strength; on light cloth, 0.75 × 0.11 gives an opacity of 0.0825.
void paintWeaveTile(QPainter &painter, bool isDark)
{
    struct Bar
    {
        double x, y, w, h, factor;
    };
    static constexpr Bar bars[] = {
        {0, 0.8, 8, 2.8, 1.0},  {0, 4.4, 8, 2.8, 0.75}, {8.8, 0, 2.8, 8, 0.6}, {12.4, 0, 2.8, 8, 0.85},
        {0.8, 8, 2.8, 8, 0.85}, {4.4, 8, 2.8, 8, 0.6},  {8, 8.8, 8, 2.8, 1.0}, {8, 12.4, 8, 2.8, 0.75},
    };
    const double base = isDark ? 0.07 : 0.11;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Bar &bar : bars) {
        painter.setBrush(isDark ? white(bar.factor * base) : rgb255(40, 36, 28, bar.factor * base));
        painter.drawRoundedRect(QRectF(bar.x, bar.y, bar.w, bar.h), 1.4, 1.4);
    }
    painter.restore();
}

// Draws each of the two tiles once and keeps it. The reference points into the hash, so use or
// copy it before asking for the other tile.
const QImage &weaveTile(bool isDark)
{
    static QHash<bool, QImage> cache;
    auto found = cache.constFind(isDark);
    if (found != cache.constEnd())
        return *found;
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is put in the cache. A scale of 4 maps
        // the 16-unit repeat onto the 64 pixels.
        QPainter painter(&image);
        painter.scale(4, 4);
        paintWeaveTile(painter, isDark);
    }
    return *cache.insert(isDark, image);
}

// Fits the design to the shorter side, so a rectangle that is not square gets the emblem at its
// top left. The steps run from back to front: cloth, sheen, the band's shadow, the band, its
// weave, the seam and the outline.
void paintEmblem(QPainter &painter, const QRectF &square, Lining lining, bool isDark)
{
    const EmblemPaths &paths = emblemPaths();
    const Lining::Icon icon = lining.icon();
    const bool light = icon.c.luminance() > 0.5;
    const double s = std::min(square.width(), square.height()) / 1024.0;
    const QRectF design(0, 0, 1024, 1024);

    // The weave tiles from the origin at a quarter size: each 64-pixel tile covers 16 units.
    QBrush weave(weaveTile(isDark));
    weave.setTransform(QTransform::fromScale(0.25, 0.25));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    painter.scale(s, s);
    painter.setPen(Qt::NoPen);
    // Stays in force until setClipping(false) near the end, so the layers in between can overshoot
    // the badge freely.
    painter.setClipPath(paths.badge);

    painter.fillRect(design, cloth(isDark));
    painter.fillRect(design, weave);
    QRadialGradient sheen(QPointF(286.7, 184.3), 921.6);
    sheen.setColorAt(0, white(isDark ? 0.06 : 0.55));
    sheen.setColorAt(1, white(0));
    painter.fillRect(design, sheen);

    // The band's soft shadow, blurred in a layer of its own.
    {
        // The layer has one pixel per unit of the caller's coordinates, and at least one pixel,
        // since a null image could not be painted on.
        const int px = std::max(1, int(std::ceil(1024 * s)));
        QImage layer(px, px, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(s, s);
        // Moves the shadow 8 units up, so it shows on the cloth above the seam; the band itself
        // covers the rest.
        lp.translate(0, -8);
        lp.fillPath(paths.band, black(isDark ? 0.5 : 0.24));
        // The painter must let go of the layer before boxBlur() changes its pixels directly.
        lp.end();
        // The radius follows the size: 14 pixels at full scale, and at 64 pixels 14 × 0.0625 =
        // 0.875, rounded to 1.
        boxBlur(layer, std::max(1, int(std::round(14 * s))));
        painter.save();
        painter.scale(1 / s, 1 / s);
        painter.drawImage(QPointF(0, 0), layer);
        painter.restore();
    }

    if (lining == Lining::bengal) {
        painter.save();
        // Intersects with the badge clip; replacing it would let stripes run outside the badge.
        painter.setClipPath(paths.band, Qt::IntersectClip);
        painter.fillRect(design, colour(RGB::offWhite));
        // The seam climbs 108 units over 904, about 6.8 degrees, so this turn sets the stripes
        // nearly square to it. The stripes start at -200 and run past 1024 so that the turned
        // pattern still fills the corners.
        painter.rotate(-7);
        for (double x = -200; x < 1300; x += 44)
            painter.fillRect(QRectF(x, -200, 20, 1500), colour(icon.c));
        painter.restore();
    }

    // For the striped lining the gradient is a clear layer that darkens toward the foot, so the
    // stripes stay visible; other linings get their actual colour from it.
    QLinearGradient fill(QPointF(0, 560), QPointF(40, 924));
    if (lining == Lining::bengal) {
        fill.setColorAt(0, black(0));
        fill.setColorAt(0.55, black(0));
        fill.setColorAt(1, black(0.25));
    } else {
        fill.setColorAt(0, colour(icon.hi));
        fill.setColorAt(0.16, colour(icon.c));
        fill.setColorAt(0.55, colour(icon.c));
        fill.setColorAt(1, colour(icon.deep));
    }
    painter.fillPath(paths.band, fill);

    painter.save();
    painter.setCompositionMode(light ? QPainter::CompositionMode_Multiply : QPainter::CompositionMode_Screen);
    painter.setOpacity(light ? 1.0 : 0.9);
    painter.fillPath(paths.band, weave);
    painter.restore();

    // The seam is stroked while the clip is on, so it stops at the badge's edge. The outline comes
    // after the clip is off, as the clip would cut away the outer half of its stroke.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(light ? black(0.14) : white(isDark ? 0.2 : 0.32), 4));
    painter.drawPath(paths.seam);
    painter.setClipping(false);
    painter.setPen(QPen(isDark ? white(0.1) : black(0.08), 2));
    painter.drawPath(paths.badge);
    painter.restore();
}

void paintBand(QPainter &painter, const QRectF &rect, const BandState &state)
{
    const Lining::Icon icon = state.lining.icon();
    const QRectF band(rect.left(), rect.top(), rect.width(), bandHeight);

    painter.save();
    painter.setOpacity(state.shown);
    painter.setPen(Qt::NoPen);

    // Cloth: the fill and its two sets of threads.
    painter.fillRect(band, cloth(state.isDark));
    const QColor across = state.isDark ? white(0.045) : black(0.04);
    for (double y = band.top(); y < band.bottom(); y += 3)
        painter.fillRect(QRectF(band.left(), y, band.width(), 1), across);
    const QColor down = state.isDark ? white(0.04) : black(0.034);
    for (double x = band.left(); x < band.right(); x += 4)
        painter.fillRect(QRectF(x, band.top(), 2, band.height()), down);

    // Stitch line, grown from the left.
    if (state.stitch > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(colour(icon.c, 0.7), 1.5, Qt::CustomDashLine, Qt::FlatCap);
        // Qt measures dashes in pen widths, so dividing by 1.5 gives dashes 4 long with gaps of 3.
        // If the pen width changes, change the divisor too.
        pen.setDashPattern({4 / 1.5, 3 / 1.5});
        painter.setPen(pen);
        // Half the pen width is taken off as well, so the lower edge of the stroke, not its
        // middle, sits at the inset.
        const double y = band.bottom() - stitchBottomInset - 0.75;
        painter.drawLine(QPointF(band.left(), y), QPointF(band.left() + band.width() * state.stitch, y));
        painter.restore();
    }

    // Hem, grown from the left.
    if (state.hem > 0) {
        const QRectF hem(band.left(), band.bottom() - hemHeight, band.width() * state.hem, hemHeight);
        if (state.lining == Lining::bengal) {
            painter.fillRect(hem, colour(RGB(0x2E5AAC)));
            // The last stripe is cut at the growing end of the hem: with the hem 12 wide, the
            // stripe that starts at 9 is 3 wide instead of 9.
            for (double x = band.left() + 9; x < hem.right(); x += 18)
                painter.fillRect(QRectF(x, hem.top(), std::min(9.0, hem.right() - x), hemHeight),
                                 colour(RGB::offWhite));
        } else {
            QLinearGradient g(hem.topLeft(), hem.bottomLeft());
            g.setColorAt(0, colour(icon.hi));
            g.setColorAt(0.3, colour(icon.c));
            g.setColorAt(1, colour(icon.deep));
            painter.fillRect(hem, g);
        }
    }

    // The emblem with its shadow, hanging below the band's left end.
    const double opacity = state.emblemOpacity * state.drop.opacity;
    if (opacity > 0) {
        QRectF square(band.left() + emblemInset, band.bottom() + emblemOverhang - emblemSize, emblemSize,
                      emblemSize);
        square.translate(0, state.drop.y);
        const QPointF centre = square.center();
        painter.save();
        // setOpacity() replaces the painter's value instead of multiplying it, so the band's own
        // fade has to be included again.
        painter.setOpacity(state.shown * opacity);
        // The two moves around the scaling keep the emblem's centre in place while it grows;
        // scaling alone would pull it toward the origin.
        painter.translate(centre);
        painter.scale(state.drop.scale, state.drop.scale);
        painter.translate(-centre);
        // Shadow: black at 0.22, 8 pt down, softened.
        QImage shadow(int(emblemSize) + 32, int(emblemSize) + 32, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter sp(&shadow);
            sp.setRenderHint(QPainter::Antialiasing);
            QPainterPath badge;
            const double k = emblemSize / 1024.0;
            // Repeats the badge's shape from the emblem's design, inset by 16 pixels. That margin
            // holds the blur below, which reaches at most 3 × 4 = 12 pixels.
            badge.addRoundedRect(QRectF(16 + 100 * k, 16 + 100 * k, 824 * k, 824 * k), 185.4 * k, 185.4 * k);
            sp.fillPath(badge, black(0.22));
        }
        boxBlur(shadow, 4);
        painter.drawImage(square.topLeft() + QPointF(-16, -16 + 8), shadow);
        paintEmblem(painter, square, state.lining, state.isDark);
        painter.restore();
    }
    painter.restore();
}

} // namespace WelcomeArt

// The colours are set before play() runs, because play() overwrites just the parts that move.
// Without it, the band is painted at once from the state's defaults.
WelcomeHero::WelcomeHero(Lining lining, bool plays, bool reduceMotion, QWidget *parent)
    : QWidget(parent), m_reduceMotion(reduceMotion)
{
    m_state.lining = lining;
    m_state.isDark = isDark();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleRole::decorate(this);
    setFocusPolicy(Qt::NoFocus);
    if (plays)
        play();
}

// Judges by the window colour's lightness, so it follows whatever palette the widget has.
bool WelcomeHero::isDark() const
{
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

void WelcomeHero::setLining(Lining lining)
{
    if (m_state.lining == lining)
        return;
    m_state.lining = lining;
    update();
}

QSize WelcomeHero::sizeHint() const
{
    return QSize(600, int(WelcomeArt::bandHeight + WelcomeArt::emblemOverhang + 16));
}

// Puts the moving parts at their start, then lets the animation supply elapsed seconds from which
// each part's position is computed. Calling it again replaces the earlier animation.
void WelcomeHero::play()
{
    using namespace WelcomeArt;
    // A child of the band, like the window's other animations, so that whoever waits for the
    // window to come to rest finds it among them.
    m_animation = std::make_unique<QVariantAnimation>(this);
    if (m_reduceMotion) {
        // With reduced motion the whole band fades in as one; hem, stitch line and emblem are left
        // as they are.
        m_state.shown = 0;
        m_animation->setDuration(int((playDelay + fadeDuration) * 1000));
    } else {
        m_state.hem = m_state.stitch = m_state.emblemOpacity = 0;
        m_animation->setDuration(
            int((playDelay + std::max(stitchDelay + stitchDuration, dropDuration)) * 1000));
    }
    m_animation->setStartValue(0.0);
    // The value runs evenly from 0 to the duration in seconds, so it is simply the time since the
    // start: about 1.05 normally, 0.25 with reduced motion.
    m_animation->setEndValue(m_animation->duration() / 1000.0);
    connect(m_animation.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble() - playDelay;
        if (m_reduceMotion) {
            m_state.shown =
                t < 0 ? 0
                      : QEasingCurve(QEasingCurve::OutQuad).valueForProgress(std::min(1.0, t / fadeDuration));
        } else if (t >= 0) {
            // Set to 1 at the first step, yet the emblem stays unseen: paintBand() multiplies this
            // by the drop's opacity, which is 0 for the first 0.35 s.
            m_state.emblemOpacity = 1;
            m_state.hem = drawInCurve(t / hemDuration);
            m_state.stitch = drawInCurve((t - stitchDelay) / stitchDuration);
            m_state.drop = dropAt(t);
        }
        update();
    });
    m_animation->start();
}

void WelcomeHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    WelcomeArt::paintBand(painter, QRectF(rect()), m_state);
}

void WelcomeHero::changeEvent(QEvent *event)
{
    // Colours are chosen from the stored flag, so a theme switch must update it before the
    // repaint.
    if (event->type() == QEvent::PaletteChange) {
        m_state.isDark = isDark();
        update();
    }
    QWidget::changeEvent(event);
}
