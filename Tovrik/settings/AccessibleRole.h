#pragma once

#include <QAccessible>

class QWidget;

// Accessibility of the settings window's own drawn widgets: a role other than the plain widget's,
// and, for a row drawn as one piece (an icon and a text, a status), one element whose children
// the screen reader does not visit. Its name and value are the widget's accessible name and
// description. Call before the widget is first shown.
namespace AccessibleRole {

void set(QWidget *widget, QAccessible::Role role, bool ignoreChildren = true);
// Keeps a drawn text (a row's label whose status says it again) away from the screen reader.
void hide(QWidget *widget);

} // namespace AccessibleRole
