#pragma once

#include "Tovrik/hud/Tween.h"
#include "Tovrik/settings/KeyboardDrawing.h"

#include <QTimer>
#include <QWidget>

// The keyboard drawing as a widget: the settings window shows it with one Shift key marked, the
// tour with the keys the user is pressing. It keeps the drawing's proportions (its height follows
// its width); a host caps its width with setMaximumWidth. One accessibility element with the
// image role; the host gives it its name and value (accessible name and description).
class KeyboardDrawingView : public QWidget
{
    Q_OBJECT
public:
    explicit KeyboardDrawingView(QWidget *parent = nullptr);

    void setMarked(std::optional<KeyboardDrawing::Keycode> marked);
    std::optional<KeyboardDrawing::Keycode> marked() const { return m_marked; }
    // Keys going down or up fade in 0.08 s, at once with reduce motion on.
    void setPressed(const QSet<KeyboardDrawing::Keycode> &pressed);
    QSet<KeyboardDrawing::Keycode> pressed() const { return m_pressed; }

    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }
    void setIncreasedContrast(bool increased);

    // The state `paint` is handed now, the palette's colours included.
    KeyboardDrawing::State state() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<KeyboardDrawing::Keycode> m_marked;
    QSet<KeyboardDrawing::Keycode> m_pressed;
    QHash<KeyboardDrawing::Keycode, Tween> m_fades;
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
    QTimer m_frames;
};
