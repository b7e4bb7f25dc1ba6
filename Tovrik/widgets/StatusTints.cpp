/*
 * Gives two fixed colours and one taken from a widget's palette at the moment of the call.
 */
#include "Tovrik/widgets/StatusTints.h"

#include <QPalette>
#include <QWidget>

namespace StatusTints {

QColor green()
{
    return QColor(0x34, 0xA8, 0x53);
}

QColor orange()
{
    return QColor(0xF0, 0x8C, 0x00);
}

QColor secondary(const QWidget *widget)
{
    QColor colour = widget->palette().color(QPalette::WindowText);
    // Replaces the palette colour's own alpha.
    colour.setAlphaF(0.55f);
    return colour;
}

} // namespace StatusTints
