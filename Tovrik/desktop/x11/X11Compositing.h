#pragma once

// Whether a compositing manager runs on the default screen. Without one the X server shows a
// window's clear pixels as black, so see-through windows (the chip) are cut to their shape.
namespace X11Compositing {
bool isRunning();
}
