#pragma once

#include "Tovrik/desktop/ScreenLayout.h"

// Screens and a pointer that tests set by hand.
class FakeScreenLayout final : public ScreenLayout
{
public:
    QList<Screen> all{Screen{ScreenRect(0, 0, 1280, 800), ScreenRect(0, 0, 1280, 774)}};
    ScreenPoint mouse{100, 100};

    QList<Screen> screens() const override { return all; }
    ScreenPoint pointer() const override { return mouse; }
    double primaryHeight() const override { return all.isEmpty() ? 0 : all.first().frame.height(); }
};
