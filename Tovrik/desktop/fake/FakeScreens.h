/*
 * Reports screen rectangles from a list the test can replace.
 */
#pragma once

#include "Tovrik/desktop/Screens.h"

class FakeScreens final : public Screens
{
public:
    QList<QRectF> frames() const override { return screenFrames; }
    QList<QRectF> screenFrames{QRectF(0, 0, 1280, 800)};
};
