#pragma once

#include "Tovrik/hud/HUDState.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <optional>

class QPainter;

// The chip's drawing as a pure function of what it shows at one moment, so that a test renders
// it to an image and the chip's window calls the same code.
namespace ChipPainter {

// The chip at one moment: the model's values with their animations at their present point, and
// the desktop's settings.
struct State
{
    HUDState content = HUDState::done();
    // The content the chip is leaving while `content` arrives; `arrival` runs from 0 (only the
    // leaving content) to 1 (only `content`), and the capsule's size follows it.
    std::optional<HUDState> leaving;
    qreal arrival = 1;

    QColor lining;     // the lining's colour for the colour scheme, opaque
    qreal tint = 0;    // the lining's share of the background, 0..1 (follows `isLined`)
    QColor foreground; // contrasting with the lining while lined, else the system's primary
    bool dark = false;
    bool increasedContrast = false;
    bool reduceMotion = false;
    // Without a compositing manager the chip is drawn opaque over the panel colour, and the
    // window is cut to `chipRect` (see `shape`).
    bool composited = true;
    QColor panel;
    QFont font;

    bool below = false;    // nearest the text: the chip's top edge when below it, else its bottom
    qreal opacity = 1;     // 0 when hidden or its anchor is off screen
    qreal appear = 1;      // 0 hidden .. 1 shown: the scale and blur of coming into view
    qreal flipAngle = 0;   // degrees about the top edge
    qreal stop = 0;        // 0..1 how far the stop mark has widened the pill
    qreal stopOpacity = 0; // the stop mark's opacity, which eases apart from the width's spring
    qreal pressed = 0;     // 0..1
    bool onStop = false;   // the pointer is over the stop mark
    qreal wavePhase = 0;   // 0..1 of a wavelength
    qreal shuttle = 0.5;   // 0..1 along the figure
    qreal breath = 1;      // the resting figure's opacity while reduce motion is on
};

// The chip's capsule in its area (the window less its margin).
QRectF chipRect(const QRectF &area, const State &state);
// What the window shows of the chip without a compositing manager: its capsule.
QPolygon shape(const QRectF &area, const State &state);
void paint(QPainter &painter, const QRectF &area, const State &state);

// The figures' motion at a time in seconds (any steady clock).
qreal wavePhase(qreal seconds);
qreal shuttlePosition(qreal seconds);
// Full to 40 % and back, from the moment the resting figure first shows.
qreal breath(qreal seconds);
// The wave's points in a rectangle at a phase.
QVector<QPointF> wavePoints(const QRectF &rect, qreal phase);

} // namespace ChipPainter
