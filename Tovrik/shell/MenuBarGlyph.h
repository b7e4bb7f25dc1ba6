#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>

class QPainter;

// The program's tray glyph: a rounded square with a band along its lower edge, and a slash
// through it while the program is paused. Drawn in code from an 18 by 18 point design, in the
// colour the panel uses for its text, so it stays sharp at any size and pixel ratio.
namespace MenuBarGlyph {

// The design's side, in points.
constexpr qreal side = 18.0;

// Paints the glyph into `rect` (scaled from the 18-point design) in `color`. The paused slash
// clears a channel through what lies below it, so paint onto a layer with an alpha channel.
void paint(QPainter &painter, const QRectF &rect, bool paused, const QColor &color);

// The glyph as an 18 by 18 point image at `devicePixelRatio`. Variant 0 is the outline glyph the
// tray shows (the only one there is).
QImage image(int variant, bool paused, const QColor &color = Qt::black, qreal devicePixelRatio = 1.0);

// The glyph as an icon that draws itself afresh at whatever size a panel asks for.
QIcon icon(bool paused, const QColor &color);

} // namespace MenuBarGlyph
