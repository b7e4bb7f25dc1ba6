#pragma once

#include <QColor>

class QWidget;

// The secondary text colour of the settings window and the tour: the application palette's text
// colour, of the moment, at opacity 0.72.
QColor mutedPrimary();

// Draws the widget's text in mutedPrimary(), and again whenever the application palette changes:
// a colour set on a widget no longer follows the palette, so without this a switch to a dark
// theme would leave these lines dark on dark.
void setMutedText(QWidget *widget);
