#pragma once

#include <QPalette>

// The program's colours follow the desktop's appearance: a dark palette while the desktop prefers
// dark, the style's own otherwise, and under increased contrast full-strength texts and lines.
// Windows, the chip and the tray glyph draw from the application palette and repaint when it
// changes.
namespace DesktopPalette {

QPalette dark();
QPalette make(bool dark, bool increasedContrast);
// Sets the application palette.
void apply(bool dark, bool increasedContrast = false);
// Sets it from Appearance::current() now and at each of its changes.
void follow();

} // namespace DesktopPalette
