#pragma once

#include <QPalette>

// The program's colours follow the desktop's colour scheme: a dark palette while the desktop
// prefers dark, the style's own otherwise. Windows, the chip and the tray glyph draw from the
// application palette and repaint when it changes.
namespace DesktopPalette {

QPalette dark();
// Sets the application palette for the scheme.
void apply(bool dark);

} // namespace DesktopPalette
