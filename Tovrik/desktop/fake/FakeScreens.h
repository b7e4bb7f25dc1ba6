#pragma once

#include "Tovrik/desktop/Screens.h"

class FakeScreens final : public Screens
{
public:
    QList<ScreenRect> frames() const override { return screenFrames; }
    QList<ScreenRect> screenFrames{ScreenRect(0, 0, 1280, 800)};
};
