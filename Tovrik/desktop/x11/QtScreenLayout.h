#pragma once

#include "Tovrik/desktop/ScreenLayout.h"

// The screens as Qt sees them (X11 or any other platform plugin).
class QtScreenLayout final : public ScreenLayout
{
public:
    QList<Screen> screens() const override;
    ScreenPoint pointer() const override;
    double primaryHeight() const override;
};
