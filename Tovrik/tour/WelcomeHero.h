#pragma once

#include "TovrikCore/appearance/Lining.h"

#include <QImage>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

class QPainter;

// The woven band across the top of the tour's welcome and finish screens, with the square lining
// emblem hanging from its lower edge. Drawn by pure paint functions, so a test renders them into an
// image and the widget calls the same code.
namespace WelcomeArt {

inline constexpr double bandHeight = 118;
inline constexpr double emblemSize = 96;
// The emblem hangs this far right of the band's left edge and this far below its bottom edge.
inline constexpr double emblemInset = 28;
inline constexpr double emblemOverhang = 46;
inline constexpr double hemHeight = 4;
inline constexpr double stitchBottomInset = 9;

// The emblem's drop: offset down in points, scale and opacity; at rest 0, 1, 1.
struct Drop
{
    double y = 0;
    double scale = 1;
    double opacity = 1;
    friend bool operator==(const Drop &, const Drop &) = default;
};

// What one frame of the band shows.
struct BandState
{
    Lining lining = Lining::navy;
    bool isDark = false;
    double hem = 1;    // how much of the hem is drawn in from the left, 0 to 1
    double stitch = 1; // the same for the stitch line
    double emblemOpacity = 1;
    double shown = 1; // the whole band's opacity
    Drop drop;
};

// The drop's value `t` seconds after it started (0.95 s in all); at rest from then on.
Drop dropAt(double t);
// The draw-in curve of the hem and the stitch line: a cubic timing curve with control points
// (0.3, 0.8) and (0.3, 1.0), for a progress from 0 to 1.
double drawInCurve(double progress);

// The cloth, stitch line and hem in `rect` (full width, the band's height), then the emblem below.
// The emblem overhangs the band, so `rect` must leave room below it when the caller wants it seen.
void paintBand(QPainter &painter, const QRectF &rect, const BandState &state);
// The emblem alone, in a square.
void paintEmblem(QPainter &painter, const QRectF &square, Lining lining, bool isDark);
// A separable box blur, three passes, columns before rows, on a 32-bit premultiplied image: each
// pixel becomes the mean (rounded down) of the pixels within `radius` of it along the line, fewer at
// the image's edges. The band's and the emblem's soft shadows.
void boxBlur(QImage &image, int radius);
// One 16 x 16 pt weave tile.
void paintWeaveTile(QPainter &painter, bool isDark);
// The weave tile rendered at scale 4 (64 x 64 pixels, drawn at 64 x 64 pt), made once per
// appearance and kept for the rest of the run. Main thread only.
const QImage &weaveTile(bool isDark);

} // namespace WelcomeArt

// The band as a widget. On the finish screen it plays once: the hem and the stitch line draw in
// from the left and the emblem drops into place; with reduce motion the band fades in instead.
class WelcomeHero final : public QWidget
{
    Q_OBJECT
public:
    WelcomeHero(Lining lining, bool plays, bool reduceMotion, QWidget *parent = nullptr);

    void setLining(Lining lining);
    const WelcomeArt::BandState &state() const { return m_state; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void play();
    bool isDark() const;

    WelcomeArt::BandState m_state;
    bool m_reduceMotion = false;
    std::unique_ptr<QVariantAnimation> m_animation;
};
