#pragma once
// Where the X server sends the keys now: the keys the tests type through XTest reach only the
// window that holds the keyboard focus.

// Whether the keyboard focus is on the top-level window `window` or inside it.
bool keyboardFocusIn(unsigned long window);
