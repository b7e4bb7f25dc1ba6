/*
 * Describes a PC keyboard as rows of keys in width units, places them in a rectangle and paints
 * them. The path runs from rows, built once, through layout, which turns units into rectangles, to
 * keyLook, which picks the colours and border of a key from the state, and paint, which draws the
 * results. Apart from the cached rows nothing is kept between calls, so a new picture needs only a
 * new state.
 */
#include "Tovrik/settings/KeyboardDrawing.h"

#include "TovrikCore/gesture/ShiftKey.h"

#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace KeyboardDrawing {

namespace {

// The marked key's border; wider when the desktop asks for more contrast.
constexpr double markedBorder = 1.5;
constexpr double markedBorderHighContrast = 2.5;
constexpr double plainBorderHighContrast = 1.0;
// Fill opacities of the accent colour.
constexpr double pressedFill = 0.55;
constexpr double markedFill = 0.20;

QList<Key> keys(std::initializer_list<Keycode> codes)
{
    QList<Key> row;
    for (const Keycode code : codes)
        row << Key{Key::Kind::key, code, 1.0};
    return row;
}

Key wide(Keycode code, double width)
{
    return Key{Key::Kind::key, code, width};
}

// The widths in every row add up to 14.5 units, so the rows end at the same edge: thirteen keys of
// 1 and Backspace of 1.5 in the first, two Shift keys of 2.25 and ten of 1 in the fourth. A
// changed width has to be made up within its row.
QList<QList<Key>> makeRows()
{
    // X keycodes of a PC keyboard (evdev + 8).
    QList<QList<Key>> rows;
    // ` 1 2 3 4 5 6 7 8 9 0 - = Backspace
    rows << keys({49, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}) + QList<Key>{wide(22, 1.5)};
    // Tab q w e r t y u i o p [ ] backslash
    rows << QList<Key>{wide(23, 1.5)} + keys({24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 51});
    // Caps Lock a s d f g h j k l ; ' Return
    rows << QList<Key>{wide(66, 1.75)} + keys({38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48}) +
                QList<Key>{wide(36, 1.75)};
    // Shift z x c v b n m , . / Shift
    rows << QList<Key>{wide(leftShift, 2.25)} + keys({52, 53, 54, 55, 56, 57, 58, 59, 60, 61}) +
                QList<Key>{wide(rightShift, 2.25)};
    // Control Super Alt Space AltGr Menu Control, then the arrows.
    rows << QList<Key>{wide(37, 1.0),   wide(133, 1.0), wide(64, 1.25), wide(65, 5.0),
                       wide(108, 1.25), wide(135, 1.0), wide(105, 1.0), Key{Key::Kind::arrows, 0, 3.0}};
    return rows;
}

// The arrows are a single entry in the rows with code 0, so their four codes are compared by hand
// instead of with key.code.
bool inLayout(Keycode code)
{
    for (const QList<Key> &row : rows()) {
        for (const Key &key : row) {
            if (key.kind == Key::Kind::key && key.code == code)
                return true;
            if (key.kind == Key::Kind::arrows &&
                (code == arrowLeft || code == arrowUp || code == arrowDown || code == arrowRight))
                return true;
        }
    }
    return false;
}

// Scales the alpha the colour already has: 0.5 applied to a half-transparent colour gives 0.25.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

// Moves each channel, alpha included, in a straight line: an amount of 0 gives from, 1 gives to.
QColor mix(const QColor &from, const QColor &to, double amount)
{
    const auto channel = [amount](float a, float b) { return a + (b - a) * float(amount); };
    QColor result;
    result.setRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                   channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
    return result;
}

} // namespace

std::optional<Keycode> fromShiftKeyCode(std::int64_t shiftKeyCode)
{
    if (shiftKeyCode == ShiftKey::leftKeyCode)
        return leftShift;
    if (shiftKeyCode == ShiftKey::rightKeyCode)
        return rightShift;
    return std::nullopt;
}

const QList<QList<Key>> &rows()
{
    static const QList<QList<Key>> built = makeRows();
    return built;
}

Look Look::fromPalette(const QPalette &palette, bool increasedContrast)
{
    Look look;
    // Taken from the active group, so the drawing keeps its colours when the window loses focus.
    look.accent = palette.color(QPalette::Active, QPalette::Highlight);
    look.primary = palette.color(QPalette::Active, QPalette::WindowText);
    look.secondary = withAlpha(look.primary, 0.5);
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    // A neutral grey that shows on both the window and a grouped section's background.
    look.quaternaryFill = dark ? QColor(118, 118, 128, 56) : QColor(116, 116, 128, 36);
    look.increasedContrast = increasedContrast;
    return look;
}

// Keeps the proportions of widthUnits to heightUnits: the full width is tried first, and if the
// height that follows does not fit, the width is worked out from the height instead. What is left
// over is split evenly on both sides.
QRectF fittedRect(const QRectF &bounds)
{
    double width = bounds.width();
    if (width * heightUnits / widthUnits > bounds.height())
        width = bounds.height() * widthUnits / heightUnits;
    const double height = width * heightUnits / widthUnits;
    return QRectF(bounds.center().x() - width / 2, bounds.center().y() - height / 2, width, height);
}

QList<PlacedKey> layout(const QRectF &bounds)
{
    const QRectF frame = fittedRect(bounds);
    // One unit covers a key and the gap after it. With u = 20 and g = 2, a 2.25-unit Shift key is
    // 43 wide and the next key starts 45 further on; rows are 18 high and start 20 apart.
    const double u = frame.width() / widthUnits;
    const double g = gapUnits * u;
    const double rowHeight = u - g;
    QList<PlacedKey> placed;
    double y = frame.top();
    for (const QList<Key> &row : rows()) {
        double x = frame.left();
        for (const Key &key : row) {
            if (key.kind == Key::Kind::key) {
                const double w = key.width * u - g;
                placed << PlacedKey{key.code, QRectF(x, y, w, rowHeight)};
                x += w + g;
                continue;
            }
            // The inverted T: left and right arrows at the bottom, up above down in between.
            const double arrowWidth = u - g;
            // Two arrows and one gap fill the row height: with u = 20 and g = 2 each is 8 high, up
            // covers 0 to 8 and down 10 to 18.
            const double arrowHeight = (u - 2 * g) / 2;
            const double bottom = y + rowHeight - arrowHeight;
            placed << PlacedKey{arrowLeft, QRectF(x, bottom, arrowWidth, arrowHeight)};
            placed << PlacedKey{arrowUp, QRectF(x + u, y, arrowWidth, arrowHeight)};
            placed << PlacedKey{arrowDown, QRectF(x + u, bottom, arrowWidth, arrowHeight)};
            placed << PlacedKey{arrowRight, QRectF(x + 2 * u, bottom, arrowWidth, arrowHeight)};
            // Matches the width of 3 units given to the arrows entry in makeRows, which is not
            // read here.
            x += 3 * u;
        }
        y += rowHeight + g;
    }
    return placed;
}

double cornerRadius(double keyHeight)
{
    return std::max(minimumCorner, cornerShare * keyHeight);
}

KeyLook keyLook(Keycode code, const State &state)
{
    const Look &look = state.look;
    const bool marked = state.marked && *state.marked == code && inLayout(code);
    // An amount in pressAmount wins over the pressed set, even when it is 0, so a key can fade in
    // or out; without an amount, a key in the set counts as fully pressed.
    const double pressed = state.pressAmount.contains(code) ? state.pressAmount.value(code)
                                                            : (state.pressed.contains(code) ? 1.0 : 0.0);
    KeyLook result;
    const QColor resting = marked ? withAlpha(look.accent, markedFill) : look.quaternaryFill;
    // For a marked key and an opaque accent, a press of 0.5 gives an opacity of 0.375, halfway
    // from 0.20 to 0.55.
    result.fill = pressed > 0 ? mix(resting, withAlpha(look.accent, pressedFill), pressed) : resting;
    if (marked) {
        result.border = look.accent;
        result.borderWidth = look.increasedContrast ? markedBorderHighContrast : markedBorder;
    } else if (look.increasedContrast) {
        result.border = look.secondary;
        result.borderWidth = plainBorderHighContrast;
    } else {
        result.border = Qt::transparent;
    }
    result.hasLabel = code == leftShift || code == rightShift;
    result.boldLabel = result.hasLabel && marked;
    return result;
}

void paint(QPainter &painter, const QRectF &bounds, const State &state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PlacedKey &key : layout(bounds)) {
        const KeyLook look = keyLook(key.code, state);
        const double radius = cornerRadius(key.rect.height());
        QPainterPath shape;
        shape.addRoundedRect(key.rect, radius, radius);
        painter.fillPath(shape, look.fill);
        if (look.borderWidth > 0) {
            // Inside the edge, so a marked key is no larger than its neighbours.
            const double inset = look.borderWidth / 2;
            QPainterPath border;
            // The corner shrinks by the same inset, so the outer edge of the border follows the
            // corner of the fill.
            border.addRoundedRect(key.rect.adjusted(inset, inset, -inset, -inset), radius - inset,
                                  radius - inset);
            painter.strokePath(border, QPen(look.border, look.borderWidth));
        }
        if (look.hasLabel) {
            QFont font = painter.font();
            // The body text size, smaller only where the key itself is smaller.
            const double size = std::min(QFontInfo(font).pixelSize() * 1.0, key.rect.height() * 0.7);
            // A key 18 high with a 16-pixel font gives 12.6, cut to 12; the lower limit of 1 is
            // there because a pixel size of 0 is not valid. The font stays set on the painter for
            // the next label, which comes out the same size as both Shift keys are equally high.
            font.setPixelSize(std::max(1, int(size)));
            font.setWeight(look.boldLabel ? QFont::DemiBold : QFont::Normal);
            painter.setFont(font);
            painter.setPen(state.look.primary);
            painter.drawText(key.rect, Qt::AlignCenter, QStringLiteral("⇧"));
        }
    }
    painter.restore();
}

} // namespace KeyboardDrawing
