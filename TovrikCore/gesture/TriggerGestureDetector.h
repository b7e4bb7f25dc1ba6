#pragma once

#include "TovrikCore/gesture/TriggerSide.h"

#include <cstdint>
#include <optional>

// Turns the timed stream of Shift presses and releases, and everything else the user does in
// between, into the four gestures that drive the program. It owns no clock and no timer: the owner
// feeds it inputs with their times (seconds on the monotonic clock the events are stamped with),
// asks `nextTick()` when the next deadline falls and calls `tick()` then.
//
// Owner's calling order: after every `handle` and every `tick`, deliver the returned gesture,
// cancel the pending deadline and, when `nextTick()` has a value, schedule one `tick` at that time
// (at once when it has already passed).
class TriggerGestureDetector
{
public:
    // The thresholds the application uses for its detectors.
    static constexpr double standardMaxHold = 0.3;      // a tap is a short press, not a rest on the key
    static constexpr double standardMaxGap = 0.35;      // two taps must follow each other quickly
    static constexpr double standardMinLongPress = 0.5; // long enough not to be a slow tap
    static constexpr double standardMaxLongPress = 2.0; // beyond this the user changed their mind

    // A key and a moment: the Shift key that went down and when, or the side of a completed first
    // tap and the time of its release.
    struct Stamp
    {
        TriggerSide side;
        double at;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    class Input
    {
    public:
        enum class EventKind { flagsChanged, other };

        struct Trigger
        {
            TriggerSide side;
            bool isDown;         // the key is down now
            bool otherModifiers; // Control, Option, Command or the other Shift key was held
            friend bool operator==(const Trigger &, const Trigger &) = default;
        };

        // One observed event: its kind, its key code in the program's key space and its flags.
        Input(EventKind kind, std::int64_t keyCode, std::uint64_t flags);

        static Input trigger(TriggerSide side, bool isDown, bool otherModifiers)
        {
            return Input(Trigger{side, isDown, otherModifiers});
        }
        // Anything else the user did: another key or modifier, a click, a drag, the scroll wheel.
        static Input interrupt() { return Input(std::nullopt); }

        // The Shift key event; absent for an interruption.
        const std::optional<Trigger> &key() const { return m_key; }
        bool isInterrupt() const { return !m_key; }

        friend bool operator==(const Input &, const Input &) = default;

    private:
        explicit Input(std::optional<Trigger> key) : m_key(key) {}
        std::optional<Trigger> m_key;
    };

    struct Gesture
    {
        enum class Kind {
            doubleTap, // two quick taps of one Shift key, reported at the second release
            armed,     // a press has been held for minLongPress, reported by tick
            longPress, // a press held at least minLongPress and let go before maxLongPress
            disarmed,  // an armed press came to nothing
        };

        Kind kind;
        std::optional<TriggerSide> side; // absent exactly for disarmed

        static Gesture doubleTap(TriggerSide side) { return {Kind::doubleTap, side}; }
        static Gesture armed(TriggerSide side) { return {Kind::armed, side}; }
        static Gesture longPress(TriggerSide side) { return {Kind::longPress, side}; }
        static Gesture disarmed() { return {Kind::disarmed, std::nullopt}; }

        friend bool operator==(const Gesture &, const Gesture &) = default;
    };

    double maxHold;      // longest press that still counts as a tap (inclusive)
    double maxGap;       // longest time from a first tap's release to the next press (inclusive)
    double minLongPress; // hold time at which a press arms; shortest long press
    double maxLongPress; // hold time at which a hold expires; a long press ends before it

    explicit TriggerGestureDetector(double maxHold = standardMaxHold, double maxGap = standardMaxGap,
                                    double minLongPress = standardMinLongPress,
                                    double maxLongPress = standardMaxLongPress);

    // Takes one input and its time; returns the gesture it completes, if any.
    std::optional<Gesture> handle(const Input &input, double at);
    // The deadline step: returns armed, disarmed or nothing.
    std::optional<Gesture> tick(double at);
    // When the owner must call tick next; none when no deadline is pending.
    std::optional<double> nextTick() const;

    const std::optional<Stamp> &press() const { return m_press; }
    const std::optional<Stamp> &firstTap() const { return m_firstTap; }
    bool isArmed() const { return m_isArmed; }
    bool isExpired() const { return m_isExpired; }

    friend bool operator==(const TriggerGestureDetector &, const TriggerGestureDetector &) = default;

private:
    std::optional<Gesture> handlePress(TriggerSide side, double at);
    std::optional<Gesture> handleRelease(TriggerSide side, double at);
    // Forgets everything; reports disarmed when a press was armed.
    std::optional<Gesture> reset();

    std::optional<Stamp> m_press;
    std::optional<Stamp> m_firstTap;
    bool m_isArmed = false;
    bool m_isExpired = false;
};
