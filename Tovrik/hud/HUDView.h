#pragma once

#include "Tovrik/hud/ChipPainter.h"
#include "Tovrik/hud/HUDModel.h"
#include "Tovrik/hud/Tween.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QPolygon>
#include <QTimer>
#include <QWidget>

class Compositing;

// Display settings the chip follows.
struct ChipLook
{
    bool reduceMotion = false;
    bool increasedContrast = false;
    bool dark = false;
    // What the chip is drawn over where no compositing manager blends it with the desktop.
    QColor panel = QColor(239, 239, 239);

    // Taken again from the desktop whenever its appearance or the palette changes, so a chip on
    // screen follows a switch at once.
    bool followsDesktop = false;

    // The desktop's appearance as the program follows it (a dark palette or GTK_THEME's dark
    // variant, reduce motion, increase contrast).
    static ChipLook fromDesktop();
};

// The chip: a tinted pill with a moving figure while a hold is armed or a job runs, widening to
// show a stop cross under the pointer, and a capsule with an icon and a short text for outcomes.
// Drawn in a 320 x 64 window; the chip itself sits in the 288 x 32 area inside the margin. A
// screen reader reads it as one notification named by what it does, with a "Stop" action while
// its job can be stopped.
class HUDView : public QWidget
{
    Q_OBJECT
public:
    // Without `compositing` the chip counts on a compositing manager.
    HUDView(HUDModel *model, int margin, ChipLook look, const Compositing *compositing,
            QWidget *parent = nullptr);

    HUDModel *model() const { return m_model; }
    // What a screen reader hears of the chip: its accessible name, changed at each announcement.
    void speak(const QString &text);
    // The chip at this moment, as it is drawn.
    ChipPainter::State picture() const;
    // The chip's capsule inside the window, as last laid out (for tests and screenshots).
    QRectF chipRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void modelChanged();
    void followDesktop();
    void setComposited(bool composited);
    void updateMask();
    void startFlip();
    void tickIfNeeded();
    qreal now() const;
    QRectF area() const;
    void tellScreenReaders(bool visible);

    QPointer<HUDModel> m_model;
    int m_margin;
    ChipLook m_look;
    bool m_composited = true;
    QPolygon m_shape;
    bool m_shown = false; // the model's `isVisible` last seen
    HUDState m_content;   // the content drawn (the model's state, once it has arrived)
    std::optional<HUDState> m_leaving;
    qreal m_figureShown = 0; // when the present figure came into view, for its breathing
    Tween m_appear;          // 0 hidden .. 1 shown
    Tween m_tint;            // lining tint opacity
    Tween m_stop;            // 0 .. 1 the pill widened for the stop mark
    Tween m_stopOpacity;     // 0 .. 1 the stop mark's opacity
    Tween m_pressed;         // 0 .. 1
    Tween m_flip{0};         // degrees
    Tween m_onScreen;        // 0 .. 1
    Tween m_arrival{1};      // 0 .. 1 the present content replacing the one it follows
    QTimer m_frames;
    QElapsedTimer m_since;
};

// The stop button's window content: a transparent button over the stop mark of the widened pill.
class StopHitArea : public QWidget
{
    Q_OBJECT
public:
    explicit StopHitArea(HUDModel *model, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QRect button() const;
    QPointer<HUDModel> m_model;
    bool m_down = false;
};
