#pragma once

#include <variant>

// A moment at which a downloaded update may be installed without surprising the person: a
// periodic check with the seconds since their last input, or a sign that they are away (the
// displays slept, the screen locked, the screen saver started, the session was switched away).
class UpdateInstallMoment
{
public:
    struct Tick
    {
        double idle;
    };
    struct Away
    {
    };

    // Ten minutes without input count as away.
    static constexpr double idleThreshold = 600.0;
    // How often the idle time is looked at while an update waits.
    static constexpr double tickInterval = 60.0;

    static UpdateInstallMoment tick(double idle) { return UpdateInstallMoment(Tick{idle}); }
    static UpdateInstallMoment away() { return UpdateInstallMoment(Away{}); }

    bool isAway() const { return std::holds_alternative<Away>(m_value); }

    // Never while a job runs, a Shift hold is armed or one of the program's windows is open;
    // otherwise when away, or at a tick after at least idleThreshold seconds without input (an
    // idle time that is not a number never counts).
    bool shouldInstall(bool isBusy, bool hasOpenWindow) const;

    // Both away, or both ticks with equal idle values.
    friend bool operator==(const UpdateInstallMoment &a, const UpdateInstallMoment &b);

private:
    explicit UpdateInstallMoment(std::variant<Tick, Away> value) : m_value(value) {}
    std::variant<Tick, Away> m_value;
};
