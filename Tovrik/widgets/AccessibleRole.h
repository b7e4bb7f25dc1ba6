#pragma once

#include <QAccessible>

class QWidget;

// Accessibility of the settings window's own drawn widgets: a role other than the plain widget's,
// and, for a row drawn as one piece (an icon and a text, a status), one element whose children
// the screen reader does not visit. Its name and value are the widget's accessible name and
// description. Call before the widget is first shown.
namespace AccessibleRole {

// Puts this program's elements before Qt's own: the roles set below, and scroll areas whose
// children a screen reader can ask for by any index without harm. Call once the application is
// made and before any window shows; set() calls it too.
void install();

void set(QWidget *widget, QAccessible::Role role, bool ignoreChildren = true);
// Keeps a drawn text (a row's label whose status says it again) away from the screen reader.
void hide(QWidget *widget);
// A drawing that only decorates (a symbol, dots, artwork): a pane with no name and no children,
// which screen readers pass over.
void decorate(QWidget *widget);
// A drawn text that a screen reader reads through the text interface, as it reads a label's.
void setText(QWidget *widget, const QString &text);
// A tooltip for the pointer only. Qt reads a widget's tooltip as its accessible description, so a
// tooltip that repeats the name would be heard twice.
void setPointerToolTip(QWidget *widget, const QString &text);
// What the pointer is shown over `widget`.
QString pointerToolTip(const QWidget *widget);

} // namespace AccessibleRole
