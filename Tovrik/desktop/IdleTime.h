#pragma once

#include <optional>

// How long the user has left keyboard and pointer alone.
class IdleTime
{
public:
    virtual ~IdleTime() = default;
    // Seconds since the last input; none when the desktop cannot tell.
    virtual std::optional<double> secondsSinceInput() const = 0;
};
