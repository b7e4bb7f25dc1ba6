#pragma once

#include "TovrikCore/gesture/TriggerSide.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>

#include <cstdint>
#include <optional>

class QPainter;
class QPalette;

// A small picture of a PC keyboard in the ANSI layout, five rows without the Escape and function
// keys, in which one key can be marked and any number shown as pressed. Keys are named by their X
// keycode (the evdev code plus 8, as the X server reports it), so the tour can show the very keys
// its window receives. The Shift keys are X keycodes 50 and 62; the program's own key space names
// them 56 and 60 (the codes the gesture detector speaks), and `keycode(TriggerSide)` and
// `fromShiftKeyCode` translate between the two.
//
// A pure paint function: what it draws follows only from the state it is handed.
namespace KeyboardDrawing {

using Keycode = std::uint16_t;

constexpr Keycode leftShift = 50;
constexpr Keycode rightShift = 62;

constexpr Keycode keycode(TriggerSide side)
{
    return side == TriggerSide::left ? leftShift : rightShift;
}

// The X keycode for a Shift key of the program's key space (56 left, 60 right); none otherwise.
std::optional<Keycode> fromShiftKeyCode(std::int64_t shiftKeyCode);

// One drawn key: a keycode and its width in key units (1.0 is a letter key), or the inverted-T
// arrow cluster, three units wide.
struct Key
{
    enum class Kind { key, arrows };
    Kind kind = Kind::key;
    Keycode code = 0;
    double width = 1.0;

    friend bool operator==(const Key &, const Key &) = default;
};

// The arrow keys of the cluster, in drawing order: left, up, down, right.
constexpr Keycode arrowLeft = 113;
constexpr Keycode arrowUp = 111;
constexpr Keycode arrowDown = 116;
constexpr Keycode arrowRight = 114;

// The five rows, top to bottom; every row is 14.5 key units wide. Built once, shared.
const QList<QList<Key>> &rows();

// The drawing's proportions: a row of 14.5 units less one gap, over five rows and four gaps.
constexpr double widthUnits = 14.38;
constexpr double heightUnits = 4.88;
// The gap between keys and rows, in key units.
constexpr double gapUnits = 0.12;
// Corners are this share of a key's height, but never under the minimum, so small drawings keep
// visibly rounded keys.
constexpr double cornerShare = 0.16;
constexpr double minimumCorner = 2.0;

// The colours the drawing takes from the desktop's palette and accessibility settings.
struct Look
{
    QColor accent;    // the highlight colour
    QColor primary;   // the text colour
    QColor secondary; // the text colour, dimmed
    QColor quaternaryFill;
    bool increasedContrast = false;

    static Look fromPalette(const QPalette &palette, bool increasedContrast = false);
};

struct State
{
    std::optional<Keycode> marked;
    QSet<Keycode> pressed;
    // Keys on their way into or out of the pressed look: 0 is up, 1 pressed. A key listed here
    // is drawn at that amount; every other key follows `pressed`.
    QHash<Keycode, double> pressAmount;
    Look look;
};

// Where each key lies in `bounds`: the drawing keeps its proportions, centred in the bounds, as
// large as fits. Arrow keys are listed one by one.
struct PlacedKey
{
    Keycode code;
    QRectF rect;
};
QRectF fittedRect(const QRectF &bounds);
QList<PlacedKey> layout(const QRectF &bounds);

// The corner radius of a key of this height.
double cornerRadius(double keyHeight);

// The three layers of one key, as `paint` draws them.
struct KeyLook
{
    QColor fill;
    QColor border; // transparent: none
    double borderWidth = 0;
    bool hasLabel = false;
    bool boldLabel = false;
};
KeyLook keyLook(Keycode code, const State &state);

void paint(QPainter &painter, const QRectF &bounds, const State &state);

} // namespace KeyboardDrawing
