#pragma once

#include "Tovrik/hud/HUDModel.h"
#include "Tovrik/hud/Tween.h"

#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

// Display settings the chip follows.
struct ChipLook
{
    bool reduceMotion = false;
    bool increasedContrast = false;
    bool dark = false;
    // Whether a compositing manager blends the chip's window with what is under it; without one
    // the window is cut to the chip's shape, or its clear pixels would show black.
    bool composited = true;

    // The desktop's own settings where it has them: GTK_THEME/dark palettes, and the
    // accessibility switches some desktops export.
    static ChipLook fromDesktop();
};

// The chip: a tinted pill with a moving figure while a hold is armed or a job runs, widening to
// show a stop cross under the pointer, and a capsule with an icon and a short text for outcomes.
// Drawn in a 320 x 64 transparent window; the chip itself sits in the 288 x 32 area inside the
// 16-point margin.
class HUDView : public QWidget
{
    Q_OBJECT
public:
    HUDView(HUDModel *model, int margin, ChipLook look, QWidget *parent = nullptr);

    // The chip's capsule inside the window, as last laid out (for tests and screenshots).
    QRectF chipRect() const;

    // The wave's points for a rectangle and phase, exposed for tests of its shape.
    static QVector<QPointF> wavePoints(const QRectF &rect, qreal phase);
    // The shuttle's eased position (0..1) at time t seconds.
    static qreal shuttlePosition(qreal t);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void modelChanged();
    void updateMask();
    void startFlip();
    void tickIfNeeded();
    qreal now() const;
    QColor tint() const;
    QColor foreground() const;
    QColor primary(qreal alpha = 1) const;
    void paintPill(QPainter &p, const QRectF &pill, const QColor &fg);
    void paintMessage(QPainter &p, const QRectF &row, const QColor &fg, const QString &text);

    QPointer<HUDModel> m_model;
    int m_margin;
    ChipLook m_look;
    QRegion m_mask;
    Tween m_appear;   // 0 hidden .. 1 shown
    Tween m_tint;     // lining tint opacity
    Tween m_stop;     // 0 .. 1 stop mark shown
    Tween m_pressed;  // 0 .. 1
    Tween m_flip{0};  // degrees
    Tween m_onScreen; // 0 .. 1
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
    QRect button() const { return QRect(width() - 26, 0, 26, height()); }
    QPointer<HUDModel> m_model;
    bool m_down = false;
};
