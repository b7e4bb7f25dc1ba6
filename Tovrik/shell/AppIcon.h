#pragma once

#include <QIcon>

// The program's icon on its own windows (title bars, task bars, Alt+Tab): the picture installed
// for its desktop entry, built into the program so that it shows wherever the program runs from,
// drawn at the sizes window managers pick from (no icon-engine plugin needed).
namespace AppIcon {

QIcon icon();

} // namespace AppIcon
