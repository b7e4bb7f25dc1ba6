/*
 * Reports an idle time the test sets, zero by default.
 */
#pragma once

#include "Tovrik/desktop/IdleTime.h"

class FakeIdleTime final : public IdleTime
{
public:
    std::optional<double> secondsSinceInput() const override { return seconds; }
    std::optional<double> seconds = 0.0;
};
