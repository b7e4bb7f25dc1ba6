#pragma once

#include "Tovrik/hud/HUDState.h"
#include "TovrikCore/appearance/Lining.h"

#include <QObject>

#include <functional>

// The observable state the chip's views draw. Setters notify only on a real change, except the
// stop action (callbacks cannot be compared) and the flip counter (every step plays the flip).
class HUDModel : public QObject
{
    Q_OBJECT
public:
    using StopAction = std::function<void()>;

    explicit HUDModel(QObject *parent = nullptr);

    const HUDState &state() const { return m_state; }
    bool isVisible() const { return m_isVisible; }
    bool isOnScreen() const { return m_isOnScreen; }
    bool isBelow() const { return m_isBelow; }
    const StopAction &stop() const { return m_stop; }
    bool isHovered() const { return m_isHovered; }
    bool isOnStop() const { return m_isOnStop; }
    bool isPressed() const { return m_isPressed; }
    Lining lining() const { return m_lining; }
    bool isLined() const { return m_isLined; }
    int flips() const { return m_flips; }

    void setState(const HUDState &state);
    void setVisible(bool visible);
    void setOnScreen(bool onScreen);
    void setBelow(bool below);
    void setStop(StopAction stop);
    void setHovered(bool hovered);
    void setOnStop(bool onStop);
    void setPressed(bool pressed);
    void setLining(Lining lining);
    void setLined(bool lined);
    void flip();

    // The stop mark shows while the pointer is over a running job's chip that can be stopped.
    bool showsStop() const { return m_isHovered && m_stop && m_state.isJobState(); }

signals:
    void changed();
    void flipped();

private:
    template<typename T> void assign(T &field, const T &value);

    HUDState m_state = HUDState::done();
    bool m_isVisible = false;
    bool m_isOnScreen = true;
    bool m_isBelow = false;
    StopAction m_stop;
    bool m_isHovered = false;
    bool m_isOnStop = false;
    bool m_isPressed = false;
    Lining m_lining = Lining::navy;
    bool m_isLined = false;
    int m_flips = 0;
};
