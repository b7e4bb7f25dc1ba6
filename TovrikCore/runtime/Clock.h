#pragma once

// Injected time. Gesture and key times use the monotonic clock (the clock of the X server's
// event timestamps once converted); job durations and translation reverts use a clock that keeps
// counting while the machine sleeps, so a revert does not outlive its ten minutes across a suspend.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double uptime() const = 0;     // seconds, CLOCK_MONOTONIC
    virtual double continuous() const = 0; // seconds, CLOCK_BOOTTIME
    static const Clock &system();
};
