#pragma once

#include "TovrikCore/gesture/TriggerGestureDetector.h"
#include "TovrikCore/gesture/TriggerSide.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

class WelcomeScreen;

// Watches the raw Shift-key events of one practice step of the welcome tour and says why an attempt
// did not become the gesture the step asks for. It runs beside the tour's gesture detector, with the
// same thresholds: the detector recognises what succeeds, the coach explains what fails, so a
// successful gesture never produces a hint. A plain value; times are seconds on the clock of the key
// events, and the owner asks `tick` at `pendingDeadline` for the late hint of a lone tap.
class DemoCoach
{
public:
    // The gesture a practice step asks for.
    enum class Kind { doubleTap, hold };

    // Why an attempt failed. Also carries the hints of the tour's state machine and practice menus,
    // so the hint line has one type to show.
    struct Hint
    {
        enum class Case {
            wrongSide,     // the other Shift key was used; `side` names it
            tapTwice,      // a lone tap on a double-tap step
            tooSlow,       // a press too long for a tap, too short for a hold, on a double-tap step
            holdLonger,    // a hold step's key let go before the chip showed
            heldTooLong,   // a press of two seconds or more
            interrupted,   // a key, click, drag, scroll or modifier in the middle of an attempt
            oneAtATime,    // both Shift keys at once
            tapOnHoldStep, // a double tap where a hold is asked for
            holdOnTapStep, // a hold where a double tap is asked for
            chipShowing,   // the hold step's key is held long enough: time to let go
            menuClosed,    // a practice menu closed without a pick
            menuEmpty,     // the step's hold menu has no entries
        };

        Case value;
        std::optional<TriggerSide> side; // present exactly for wrongSide

        static Hint wrongSide(TriggerSide side) { return {Case::wrongSide, side}; }
        static Hint tapTwice() { return {Case::tapTwice, std::nullopt}; }
        static Hint tooSlow() { return {Case::tooSlow, std::nullopt}; }
        static Hint holdLonger() { return {Case::holdLonger, std::nullopt}; }
        static Hint heldTooLong() { return {Case::heldTooLong, std::nullopt}; }
        static Hint interrupted() { return {Case::interrupted, std::nullopt}; }
        static Hint oneAtATime() { return {Case::oneAtATime, std::nullopt}; }
        static Hint tapOnHoldStep() { return {Case::tapOnHoldStep, std::nullopt}; }
        static Hint holdOnTapStep() { return {Case::holdOnTapStep, std::nullopt}; }
        static Hint chipShowing() { return {Case::chipShowing, std::nullopt}; }
        static Hint menuClosed() { return {Case::menuClosed, std::nullopt}; }
        static Hint menuEmpty() { return {Case::menuEmpty, std::nullopt}; }

        // The hint line's text on `screen` (whose step side a wrongSide or menuEmpty hint speaks
        // of); localized at each call.
        QString text(WelcomeScreen screen) const;

        friend bool operator==(const Hint &, const Hint &) = default;
    };

    // The tour detector's thresholds, so that coach and detector agree on every press: a tap lasts
    // at most maxHold, the pause before a second press at most maxGap, a hold at least minLongPress,
    // and maxLongPress ends a hold.
    static constexpr double maxHold = TriggerGestureDetector::standardMaxHold;
    static constexpr double maxGap = TriggerGestureDetector::standardMaxGap;
    static constexpr double minLongPress = TriggerGestureDetector::standardMinLongPress;
    static constexpr double maxLongPress = TriggerGestureDetector::standardMaxLongPress;
    // How long after a lone tap's pause has run out its late hint comes: the detector has then
    // certainly given up on a double tap too.
    static constexpr double lateHintMargin = 0.05;

    struct Press
    {
        TriggerSide side;
        double at;
        bool isSecond; // the second press of a double tap
        friend bool operator==(const Press &, const Press &) = default;
    };
    struct Tap
    {
        TriggerSide side;
        double at; // its release
        friend bool operator==(const Tap &, const Tap &) = default;
    };

    DemoCoach(TriggerSide side, Kind kind);

    // One event of the tour window. `otherInput` is true for key-down, mouse-button, drag and scroll
    // events and false for modifier changes; `keyCode` is in the program's key space (0 for mouse and
    // scroll); `modifierFlags` carries the device bits of the two Shift keys; `at` is the event time.
    std::optional<Hint> handle(bool otherInput, std::int64_t keyCode, std::uint64_t modifierFlags, double at);
    // The late hint of a lone tap whose pause has run out at `now`, or none.
    std::optional<Hint> tick(double now);
    // When `tick` would give a hint: with a lone tap and no press, its release plus maxGap plus the
    // margin; else none.
    std::optional<double> pendingDeadline() const;
    // Forgets the press and the lone tap; returns whether either was pending.
    bool reset();

    TriggerSide side() const { return m_side; }
    Kind kind() const { return m_kind; }
    const std::optional<Press> &press() const { return m_press; }
    const std::optional<Tap> &lastTap() const { return m_lastTap; }

    // How to make a gesture of `kind`, for the hint line while a step waits; localized.
    static QString explanation(Kind kind);

    friend bool operator==(const DemoCoach &, const DemoCoach &) = default;

private:
    // The hint for a lone tap that came to nothing.
    Hint loneTapHint(const Tap &tap) const;
    bool isPending() const { return m_press || m_lastTap; }

    TriggerSide m_side;
    Kind m_kind;
    std::optional<Press> m_press;
    std::optional<Tap> m_lastTap;
};

inline size_t qHash(DemoCoach::Kind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}
