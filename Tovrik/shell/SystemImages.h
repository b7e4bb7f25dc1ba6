#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The small pictures beside some tray menu items, named as the menu names them ("lock.shield",
// "play.circle", "pause.circle", "person.crop.circle"): the icon theme's picture for the same
// meaning where the theme has one, else a drawing of our own in `color`.
namespace SystemImages {

// The freedesktop icon-theme name standing for a system image; empty for an unknown one.
QString themeName(const QString &systemImage);

// The drawn picture alone, without looking at the theme.
QIcon drawn(const QString &systemImage, const QColor &color);

QIcon icon(const QString &systemImage, const QColor &color);

} // namespace SystemImages
