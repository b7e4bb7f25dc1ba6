/*
 * Holds the chip's state and signals each change, so that views read the new values back through
 * the getters.
 */
#include "Tovrik/hud/HUDModel.h"

HUDModel::HUDModel(QObject *parent) : QObject(parent) {}

template<typename T> void HUDModel::assign(T &field, const T &value)
{
    // HUDState's own equality decides here: a second failure with the same text is no change, one
    // with another text is.
    if (field == value)
        return;
    field = value;
    emit changed();
}

void HUDModel::setState(const HUDState &state)
{
    assign(m_state, state);
}
void HUDModel::setVisible(bool visible)
{
    assign(m_isVisible, visible);
}
void HUDModel::setOnScreen(bool onScreen)
{
    assign(m_isOnScreen, onScreen);
}
void HUDModel::setBelow(bool below)
{
    assign(m_isBelow, below);
}
void HUDModel::setHovered(bool hovered)
{
    assign(m_isHovered, hovered);
}
void HUDModel::setOnStop(bool onStop)
{
    assign(m_isOnStop, onStop);
}
void HUDModel::setPressed(bool pressed)
{
    assign(m_isPressed, pressed);
}
void HUDModel::setLining(Lining lining)
{
    assign(m_lining, lining);
}
void HUDModel::setLined(bool lined)
{
    assign(m_isLined, lined);
}

void HUDModel::setStop(StopAction stop)
{
    // An empty function clears the action, after which showsStop() is false.
    m_stop = std::move(stop);
    emit changed();
}

void HUDModel::flip()
{
    ++m_flips;
    // HUDView takes up the current state on this signal before the next one starts its flip.
    emit changed();
    emit flipped();
}
