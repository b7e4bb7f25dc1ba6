/*
 * Reports whichever front application the test stored, or none by default.
 */
#pragma once

#include "Tovrik/desktop/FrontApplication.h"

class FakeFrontApplication final : public FrontApplication
{
public:
    std::optional<FrontApp> front() const override { return app; }
    std::optional<FrontApp> app; // set by the test
};
