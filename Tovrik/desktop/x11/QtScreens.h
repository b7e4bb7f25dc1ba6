#pragma once

#include "Tovrik/desktop/Screens.h"

// The screens as Qt knows them (the primary first), in the core's y-up form.
class QtScreens final : public Screens
{
public:
    QList<ScreenRect> frames() const override;
};
