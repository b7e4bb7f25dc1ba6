#pragma once

#include "TovrikCore/gesture/TriggerSide.h"

#include <QWidget>

class KeyboardDrawingView;
class Preferences;

// The top of the Translate and Rewrite tabs: the keyboard with the side's Shift key marked, and the
// side's two gesture switches (double tap first, then hold).
class GestureExplainer : public QWidget
{
    Q_OBJECT
public:
    GestureExplainer(TriggerSide side, Preferences &preferences, QWidget *parent = nullptr);

    KeyboardDrawingView *drawing() const { return m_drawing; }

private:
    KeyboardDrawingView *m_drawing;
};
