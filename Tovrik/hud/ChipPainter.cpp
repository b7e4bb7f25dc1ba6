/*
 * Paints the chip from the values in a State and works out its geometry and the motion of its
 * figures; nothing is kept from one call to the next. Control runs from paint, which gets the
 * capsule from chipRect, through layer, which fades and blurs, to paintChip, which draws the
 * background and then the leaving and the arriving content inside a clip. Sizes come from
 * contentSize throughout, so the capsule, the window's shape and the content's layout agree. The
 * functions of seconds at the end turn a clock into the phases that State carries, which keeps
 * time itself out of the drawing.
 */
#include "Tovrik/hud/ChipPainter.h"

#include "Tovrik/hud/ChipGeometry.h"
#include "Tovrik/hud/Symbols.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <functional>

namespace ChipPainter {

namespace {

using namespace ChipGeometry;

// The figures.
constexpr qreal waveLine = 1.6;
constexpr qreal waveStep = 0.5;
constexpr qreal wavelength = 15;
constexpr qreal wavePeriod = 0.9;    // one wavelength to the right every 0.9 s
constexpr qreal shuttlePeriod = 2.2; // there and back
// The figure's width less the moving dot's (30 - 5), so at either end of its travel the dot just
// touches the figure's edge.
constexpr qreal shuttleTravel = 25;
constexpr qreal shuttleEnd = 3;
constexpr qreal shuttleDot = 5;
constexpr qreal breathHalf = 0.8; // full to dim, then back, each this long
constexpr qreal breathDim = 0.4;

// The symbols, in the sizes of the text styles they stand in: the subheadline (the ready and done
// symbols), caption 2 (the chevron and the stop cross) and callout (the row).
constexpr qreal calloutSize = 13;
constexpr qreal subheadlineSymbol = 14;
constexpr qreal caption2Symbol = 8;
constexpr qreal readySpacing = 2;
constexpr qreal crossSymbol = 10;
constexpr qreal symbolWeight = 1.5;
constexpr qreal boldWeight = 1.8;
constexpr qreal rowSymbolWeight = 1.6;

// Foreground levels, as shares of the foreground colour.
constexpr qreal secondaryLevel = 0.55;
constexpr qreal tertiaryLevel = 0.3;
constexpr qreal quaternaryLevel = 0.18;

// The stop mark.
constexpr qreal dividerHeight = 12;
constexpr qreal pressedScale = 0.96;
constexpr qreal pressedBackground = 0.2;
constexpr qreal pressedBackgroundContrast = 0.32;
constexpr qreal hoverBackground = 0.1;
constexpr qreal hoverBackgroundContrast = 0.2;

// The chip's background.
constexpr qreal tintOpacity = 0.85; // fully opaque with increased contrast
constexpr qreal glassOpacity = 0.94;
constexpr qreal rimWidth = 0.8;
const QColor lightGlass(250, 250, 252);
const QColor darkGlass(44, 44, 46);
const QColor lightRim(0, 0, 0, 36);
const QColor darkRim(255, 255, 255, 40);

// Coming into view: from 88 % about the corner nearest the text, out of a 4-point blur.
constexpr qreal appearScale = 0.88;
constexpr qreal appearBlur = 4;
// A content replacing another blurs and grows in while the other blurs and shrinks away.
constexpr qreal replaceScale = 0.8;
constexpr qreal replaceBlur = 3;

// Multiplies the alpha the colour already has instead of replacing it, so levels can be stacked: a
// level of 0.3 at a breath of 0.4 gives 0.12.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QFont callout(QFont font, QFont::Weight weight)
{
    // A pixel size, so the text is measured in the same units as the row's insets whatever size
    // the desktop's font came with.
    font.setPixelSize(int(calloutSize));
    font.setWeight(weight);
    return font;
}

// A message takes a row of 46 plus its text's width and ignores the stop mark. The font here must
// be the one paintContent draws with, or the capsule no longer fits the text.
QSizeF contentSize(const HUDState &content, const State &s)
{
    if (const auto message = content.message()) {
        const QFontMetricsF metrics(callout(s.font, QFont::Medium));
        return {rowInset + rowSymbol + rowSpacing + metrics.horizontalAdvance(*message) + rowInset,
                rowHeight};
    }
    // From 48 to 70 as `stop` runs from 0 to 1: 0.5 gives 59. The value is not clamped, so a
    // spring that overshoots to 1.05 gives 71.1.
    return {pillWidth + (pillWidthWithStop - pillWidth) * s.stop, pillHeight};
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

// Three box blurs in a row come close to a Gaussian blur of the radius.
void blurImage(QImage &image, qreal radius)
{
    // The box reaches this many pixels to either side: a radius of 4 gives 3, a window of 7
    // pixels. The lower bound of 1 means that a small radius still softens.
    const int box = qMax(1, qRound(radius / 1.5));
    const int w = image.width();
    const int h = image.height();
    // A copy of the row or column being averaged. The results go straight back into the image, so
    // reading from there would mix pixels already blurred into the next averages.
    QVector<QRgb> line(qMax(w, h));
    const auto pass = [&](int count, int length, const std::function<QRgb &(int, int)> &at) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j)
                line[j] = at(i, j);
            for (int j = 0; j < length; ++j) {
                int a = 0, r = 0, g = 0, b = 0, n = 0;
                // At the edges the window is cut short and `n` counts just the pixels inside, so
                // the border is not darkened. Pixel j itself is in the window, so `n` is at least
                // 1 in the divisions below.
                for (int k = qMax(0, j - box); k <= qMin(length - 1, j + box); ++k, ++n) {
                    a += qAlpha(line[k]);
                    r += qRed(line[k]);
                    g += qGreen(line[k]);
                    b += qBlue(line[k]);
                }
                // The channels are premultiplied, so plain averages are right: a transparent pixel
                // adds no colour of its own.
                at(i, j) = qRgba(r / n, g / n, b / n, a / n);
            }
        }
    };
    const auto pixel = [&](int y, int x) -> QRgb & { return reinterpret_cast<QRgb *>(image.scanLine(y))[x]; };
    // Rows first, then columns: two passes along a line give the same square box as one pass over
    // an area, at far less work.
    for (int round = 0; round < 3; ++round) {
        pass(h, w, pixel);
        pass(w, h, [&](int x, int y) -> QRgb & { return pixel(y, x); });
    }
}

// Draws `draw` at `opacity`, blurred by `radius` (points) when it is above nothing: through an
// image in device pixels, so it blurs whatever the painter's transformation.
void layer(QPainter &p, const QRectF &bounds, qreal opacity, qreal radius,
           const std::function<void(QPainter &)> &draw)
{
    // An invisible layer is skipped before any image is made.
    if (opacity <= 0.001)
        return;
    p.save();
    // Multiplied into the opacity already set, so nested layers combine: content at half presence
    // in a chip at half opacity shows at a quarter.
    p.setOpacity(p.opacity() * opacity);
    // A sharp layer is drawn directly, without the image. A negative radius, from an `appear`
    // above 1, ends up here too.
    if (radius < 0.05) {
        draw(p);
        p.restore();
        return;
    }
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Room for the blur to spread, so it is not cut off at the bounds. A radius of 4 pads by 12,
    // while three rounds of a box of 3 reach 9 pixels at a ratio of 1.
    const qreal pad = std::ceil(radius * 3);
    const QRect device = p.deviceTransform().mapRect(bounds.adjusted(-pad, -pad, pad, pad)).toAlignedRect();
    QImage image(device.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setFont(p.font());
        // The painter's own mapping to device pixels, then a shift that puts the top left of
        // `device` at the image's origin.
        ip.setWorldTransform(p.deviceTransform() * QTransform::fromTranslate(-device.x(), -device.y()));
        draw(ip);
    }
    blurImage(image, radius * ratio);
    // The image is already in device pixels, so the transformation used to draw into it must not
    // apply twice. What remains undoes the device's ratio, and one image pixel covers one device
    // pixel.
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    p.drawImage(device.topLeft(), image);
    p.restore();
}

void paintStopMark(QPainter &p, const QRectF &pill, const State &s)
{
    // Measured from the pill's present right edge, so the mark travels with the edge while the
    // pill widens.
    const QRectF mark(pill.right() - stopMarkWidth, pill.top(), stopMarkWidth, pill.height());
    const bool contrast = s.increasedContrast;
    // A press outranks the pointer merely being over the mark. `pressed` is eased, so the
    // background switches at its halfway point while the cross shrinks gradually.
    const qreal background = s.pressed > 0.5
                                 ? (contrast ? pressedBackgroundContrast : pressedBackground)
                                 : (s.onStop ? (contrast ? hoverBackgroundContrast : hoverBackground) : 0);
    p.save();
    p.setOpacity(p.opacity() * s.stopOpacity);
    if (background > 0)
        p.fillRect(mark, withAlpha(s.foreground, background));
    p.fillRect(QRectF(mark.left(), mark.center().y() - dividerHeight / 2, 1, dividerHeight),
               withAlpha(s.foreground, contrast ? secondaryLevel : quaternaryLevel));
    // Fully pressed, the cross goes from 10 to 9.6, about the mark's centre.
    const qreal size = crossSymbol * (1 - (1 - pressedScale) * s.pressed);
    Symbols::draw(p, QStringLiteral("xmark"),
                  QRectF(mark.center().x() - size / 2, mark.center().y() - size / 2, size, size),
                  s.foreground, boldWeight);
    p.restore();
}

void paintWave(QPainter &p, const QRectF &figure, const State &s, qreal alpha)
{
    // With reduce motion the wave stands still at phase 0 and just its alpha changes.
    const QVector<QPointF> points = wavePoints(figure, s.reduceMotion ? 0 : s.wavePhase);
    // Faded out at both ends.
    QLinearGradient fade(figure.topLeft(), figure.topRight());
    const QColor middle = withAlpha(s.foreground, alpha);
    fade.setColorAt(0, withAlpha(middle, 0));
    // Full strength between 20 % and 80 %: on a figure 30 wide, each end fades over 6 points.
    fade.setColorAt(0.2, middle);
    fade.setColorAt(0.8, middle);
    fade.setColorAt(1, withAlpha(middle, 0));
    p.setPen(QPen(QBrush(fade), waveLine, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(points.constData(), int(points.size()));
}

void paintShuttle(QPainter &p, const QRectF &figure, const State &s, qreal alpha)
{
    // With reduce motion the dot rests in the middle.
    const qreal d = s.reduceMotion ? 0.5 : s.shuttle;
    const qreal y = figure.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(s.foreground, tertiaryLevel * alpha));
    // The end dots sit half their width inside the figure. They are drawn before the moving dot,
    // which passes over them.
    p.drawEllipse(QPointF(figure.left() + shuttleEnd / 2, y), shuttleEnd / 2, shuttleEnd / 2);
    p.drawEllipse(QPointF(figure.right() - shuttleEnd / 2, y), shuttleEnd / 2, shuttleEnd / 2);
    p.setBrush(withAlpha(s.foreground, alpha));
    p.drawEllipse(QPointF(figure.center().x() + (d - 0.5) * shuttleTravel, y), shuttleDot / 2,
                  shuttleDot / 2);
}

void paintFigure(QPainter &p, const QRectF &figure, const HUDState &content, const State &s)
{
    const QPointF c = figure.center();
    // With reduce motion the moving figures rest and breathe instead.
    const qreal alpha = s.reduceMotion ? s.breath : 1.0;
    // `alpha` goes to the wave and the shuttle alone: the ready and done symbols do not move, so
    // they do not breathe either.
    switch (content.kind()) {
    case HUDState::Kind::ready: {
        // Symbol and chevron are centred as a pair: 14 + 2 + 8 = 24, so the symbol starts 12 left
        // of the centre.
        const qreal width = subheadlineSymbol + readySpacing + caption2Symbol;
        const QRectF symbol(c.x() - width / 2, c.y() - subheadlineSymbol / 2, subheadlineSymbol,
                            subheadlineSymbol);
        Symbols::draw(p, content.symbolName(), symbol, s.foreground, symbolWeight);
        Symbols::draw(p, QStringLiteral("chevron.down"),
                      QRectF(symbol.right() + readySpacing, c.y() - caption2Symbol / 2 + 1, caption2Symbol,
                             caption2Symbol),
                      s.foreground, boldWeight);
        break;
    }
    case HUDState::Kind::correcting:
        paintWave(p, figure, s, alpha);
        break;
    case HUDState::Kind::translating:
        paintShuttle(p, figure, s, alpha);
        break;
    case HUDState::Kind::done:
        Symbols::draw(p, QStringLiteral("checkmark"),
                      QRectF(c.x() - subheadlineSymbol / 2, c.y() - subheadlineSymbol / 2, subheadlineSymbol,
                             subheadlineSymbol),
                      s.foreground, boldWeight);
        break;
    // Other kinds leave the figure empty. Contents with a message do not get this far, as
    // paintContent draws their row and returns.
    default:
        break;
    }
}

// The content's own rectangle inside the capsule: the figure of a pill, or the row.
QRectF contentBox(const QRectF &chip, const HUDState &content, const State &s)
{
    // The row keeps its own full size even while the capsule is still growing or shrinking, so the
    // text is not laid out anew at each step; the clip in paintChip cuts what sticks out.
    if (content.message())
        return QRectF(chip.left(), chip.center().y() - rowHeight / 2, contentSize(content, s).width(),
                      rowHeight);
    // Placed from the left edge, so the figure stays put when the stop mark widens the pill to the
    // right.
    return QRectF(chip.left() + figureInset, chip.center().y() - figureHeight / 2, figureWidth, figureHeight);
}

void paintContent(QPainter &p, const QRectF &chip, const HUDState &content, const State &s)
{
    const QRectF box = contentBox(chip, content, s);
    if (const auto message = content.message()) {
        const QRectF symbol(box.left() + rowInset, box.center().y() - rowSymbol / 2, rowSymbol, rowSymbol);
        Symbols::draw(p, content.symbolName(), symbol.adjusted(1, 1, -1, -1), s.foreground, rowSymbolWeight);
        // Pen and font are left changed here; the layer around this call restores them or throws
        // its painter away.
        p.setPen(s.foreground);
        p.setFont(callout(s.font, QFont::Medium));
        const qreal textLeft = symbol.right() + rowSpacing;
        p.drawText(QRectF(textLeft, box.top(), box.right() - textLeft, box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip, *message);
        return;
    }
    paintFigure(p, box, content, s);
}

// One content at `share` of its presence: opacity alone with reduce motion, else blurred and
// scaled about its centre too.
void paintContentAt(QPainter &p, const QRectF &chip, const HUDState &content, const State &s, qreal share)
{
    const QRectF box = contentBox(chip, content, s);
    // Halfway through a change both contents are at half opacity, with a blur of 1.5 and a scale
    // of 0.9.
    const qreal radius = s.reduceMotion ? 0 : replaceBlur * (1 - share);
    layer(p, box, share, radius, [&](QPainter &q) {
        if (!s.reduceMotion && share < 1) {
            const qreal scale = replaceScale + (1 - replaceScale) * share;
            q.translate(box.center());
            q.scale(scale, scale);
            q.translate(-box.center());
        }
        paintContent(q, chip, content, s);
    });
}

// The flip turns the chip about the middle of its top edge, seen in perspective from one chip's
// width away.
QTransform flip(const QRectF &chip, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    const qreal distance = qMax(chip.width(), chip.height());
    // A point y below the axis lands at y * cos(a) / (1 + y * sin(a) / distance), so the top edge
    // stays fixed and the far edge narrows. For a 48 x 22 pill at 60 degrees the divisor at the
    // bottom is about 1.4: the edge lands 7.9 down instead of 22 and is 34 wide.
    const QTransform turn(1, 0, 0, 0, std::cos(a), std::sin(a) / distance, 0, 0, 1);
    const QPointF anchor(chip.center().x(), chip.top());
    return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * turn *
           QTransform::fromTranslate(anchor.x(), anchor.y());
}

void paintChip(QPainter &p, const QRectF &chip, const State &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Combined with the present transformation, not set in its place, so the flip happens within
    // the scaling of coming into view.
    if (!qFuzzyIsNull(s.flipAngle))
        p.setTransform(flip(chip, s.flipAngle), true);
    const QPainterPath outline = capsule(chip);
    // The glass returns only once the flip has settled.
    if (qFuzzyIsNull(s.flipAngle)) {
        p.setPen(QPen(s.dark ? darkRim : lightRim, rimWidth));
        p.setBrush(withAlpha(s.dark ? darkGlass : lightGlass, glassOpacity));
        p.drawPath(outline);
    }
    p.setPen(Qt::NoPen);
    // Lies over the glass, and is the whole background during a flip. At a tint of 0.5 its alpha
    // is 0.425, or 0.5 with increased contrast.
    p.setBrush(withAlpha(s.lining, (s.increasedContrast ? 1.0 : tintOpacity) * s.tint));
    p.drawPath(outline);

    p.save();
    // Intersected with a clip that may already be set; the restore below lifts it again.
    p.setClipPath(outline, Qt::IntersectClip);
    if (s.leaving && s.arrival < 1)
        paintContentAt(p, chip, *s.leaving, s, 1 - s.arrival);
    paintContentAt(p, chip, s.content, s, s.arrival);
    // Drawn last, over the content. It depends on the arriving content, so the mark goes as soon
    // as a message starts to replace a pill.
    if (!s.content.message() && s.stop > 0.01 && s.stopOpacity > 0.01)
        paintStopMark(p, chip, s);
    p.restore();
}

} // namespace

QRectF chipRect(const QRectF &area, const State &s)
{
    QSizeF size = contentSize(s.content, s);
    if (s.leaving && s.arrival < 1) {
        const QSizeF from = contentSize(*s.leaving, s);
        // Both sides move together: from a 48 x 22 pill to a 200 x 32 row, an arrival of 0.25
        // gives 86 x 24.5.
        size = from + (size - from) * s.arrival;
    }
    // The edge nearest the text stays fixed and the capsule grows away from it. Above the text, a
    // 22-high pill starts 10 below the top of the 32-high area.
    const qreal y = s.below ? area.top() : area.bottom() - size.height();
    return QRectF(QPointF(area.left(), y), size);
}

QPolygon shape(const QRectF &area, const State &s)
{
    return capsule(chipRect(area, s)).toFillPolygon().toPolygon();
}

void paint(QPainter &p, const QRectF &area, const State &s)
{
    const QRectF chip = chipRect(area, s);
    // Filled outside the layer, so it does not fade, scale or blur with the chip. The threshold
    // matches the one in layer, so no bare panel is left once the chip is gone.
    if (!s.composited && s.opacity > 0.001) {
        // Every pixel the window's shape lets through is covered, under the antialiased edge too.
        p.fillRect(chip.adjusted(-1, -1, 1, 1), s.panel);
    }
    // At an `appear` of 0.5 the blur is 2 and the scale 0.94; with reduce motion opacity alone
    // brings the chip in.
    const qreal radius = s.reduceMotion ? 0 : appearBlur * (1 - s.appear);
    const qreal scale = s.reduceMotion ? 1 : appearScale + (1 - appearScale) * s.appear;
    const QPointF corner = s.below ? chip.topLeft() : chip.bottomLeft();
    layer(p, chip, s.opacity, radius, [&](QPainter &q) {
        q.translate(corner);
        q.scale(scale, scale);
        q.translate(-corner);
        paintChip(q, chip, s);
    });
}

qreal wavePhase(qreal seconds)
{
    // At 2.25 s the remainder is 0.45, which is phase 0.5.
    return std::fmod(seconds, wavePeriod) / wavePeriod;
}

qreal shuttlePosition(qreal seconds)
{
    // Runs 0 to 2 over a period; the second half is folded back, so the way back mirrors the way
    // there.
    qreal f = std::fmod(seconds, shuttlePeriod) / (shuttlePeriod / 2);
    if (f > 1)
        f = 2 - f;
    // Cubic ease in and out: 0.275 s is f = 0.25 and gives 0.0625, while 0.55 s gives exactly the
    // middle.
    return f < 0.5 ? 4 * f * f * f : 1 - std::pow(2 - 2 * f, 3) / 2;
}

qreal breath(qreal seconds)
{
    qreal f = std::fmod(seconds, 2 * breathHalf) / breathHalf;
    if (f > 1)
        f = 2 - f;
    // At 0.4 s this is 0.5 and the opacity 0.7; at 0.8 s it is 1 and the opacity 0.4, the dimmest
    // point.
    const qreal eased = (1 - std::cos(M_PI * f)) / 2; // ease in and out
    return 1 - (1 - breathDim) * eased;
}

QVector<QPointF> wavePoints(const QRectF &r, qreal phase)
{
    QVector<QPointF> points;
    // Half the line's width is kept free above and below, so the stroke stays inside: 4.2 for a
    // height of 10.
    const qreal amplitude = (r.height() - waveLine) / 2;
    for (int i = 0;; ++i) {
        const qreal x = r.left() + waveStep * i;
        // The tolerance keeps the point on the right edge despite rounding: 61 points for a width
        // of 30.
        if (x > r.right() + 1e-9)
            break;
        // A growing phase moves the crests right: the first is 3.75 from the left at phase 0 and
        // 11.25 at 0.5. Phase 1 equals phase 0, so the wrap does not show.
        const qreal y =
            r.center().y() + amplitude * std::sin(-2 * M_PI * ((x - r.left()) / wavelength - phase));
        points.append(QPointF(x, y));
    }
    return points;
}

} // namespace ChipPainter
