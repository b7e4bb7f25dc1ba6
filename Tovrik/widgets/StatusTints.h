#pragma once

#include <QColor>

class QWidget;

// The tints of status symbols, shared by the settings window and the tour: green for what is done
// or allowed, orange for what still waits on the user, and a secondary grey for what is under way.
namespace StatusTints {

QColor green();
QColor orange();
// The widget's text colour at the opacity of secondary marks; asked again at each drawing, so it
// follows a switch between light and dark.
QColor secondary(const QWidget *widget);

} // namespace StatusTints
