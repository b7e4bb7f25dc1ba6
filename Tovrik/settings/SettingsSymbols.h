#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The window's small symbols, named as the rows name them ("checkmark.circle.fill",
// "exclamationmark.triangle.fill", ...), taken from the desktop's icon theme (its symbolic icons)
// and tinted; where the theme has none, a plain drawn stand-in, so no row is ever left without
// its symbol.
namespace SettingsSymbols {

// The freedesktop icon name standing for a symbol.
QString themeName(const QString &symbol);

QPixmap pixmap(const QString &symbol, const QColor &tint, int size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString &symbol, const QColor &tint, int size = 16);

} // namespace SettingsSymbols
