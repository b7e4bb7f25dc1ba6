/*
 * Follows Shift presses and releases and returns a hint when an attempt fails. A press is held in
 * m_press until its release; a short first one then becomes m_lastTap, which waits for a second
 * press or for tick. Other input, an extra modifier or the second Shift key clears both, so each
 * attempt starts from nothing.
 */
#include "TovrikCore/tour/DemoCoach.h"

#include "TovrikCore/gesture/ShiftKey.h"

using Hint = DemoCoach::Hint;

DemoCoach::DemoCoach(TriggerSide side, Kind kind) : m_side(side), m_kind(kind) {}

Hint DemoCoach::loneTapHint(const Tap &tap) const
{
    // The wrong side outranks the wrong gesture.
    if (tap.side != m_side)
        return Hint::wrongSide(tap.side);
    return m_kind == Kind::hold ? Hint::holdLonger() : Hint::tapTwice();
}

std::optional<Hint> DemoCoach::handle(bool otherInput, std::int64_t keyCode, std::uint64_t modifierFlags,
                                      double at)
{
    const bool isShift = keyCode == ShiftKey::leftKeyCode || keyCode == ShiftKey::rightKeyCode;
    if (otherInput || !isShift) {
        // Read before the reset clears it: input outside an attempt gives no hint.
        const bool wasPending = isPending();
        reset();
        return wasPending ? std::optional(Hint::interrupted()) : std::nullopt;
    }

    const TriggerSide side = keyCode == ShiftKey::leftKeyCode ? TriggerSide::left : TriggerSide::right;
    const bool otherShiftDown = (modifierFlags & ShiftKey::deviceBit(opposite(side))) != 0;
    if ((modifierFlags & ShiftKey::otherModifierMask) || otherShiftDown) {
        const bool wasPending = isPending();
        reset();
        if (otherShiftDown)
            return Hint::oneAtATime();
        return wasPending ? std::optional(Hint::interrupted()) : std::nullopt;
    }

    // The key's own device bit tells a press from a release.
    if (modifierFlags & ShiftKey::deviceBit(side)) {
        // The key went down.
        if (!m_lastTap) {
            m_press = Press{side, at, false};
            return std::nullopt;
        }
        // The earlier tap stays stored during the second press, but pendingDeadline is none while
        // a key is down, so tick stays silent.
        if (m_lastTap->side == side && at - m_lastTap->at <= maxGap) {
            m_press = Press{side, at, true};
            return std::nullopt;
        }
        // The pause ran out or the side changed before tick reported the tap, so its hint comes
        // now and this press opens a new attempt.
        const Tap late = *m_lastTap;
        m_lastTap.reset();
        m_press = Press{side, at, false};
        return loneTapHint(late);
    }

    // The key went up.
    if (!m_press || m_press->side != side) {
        reset();
        return std::nullopt;
    }
    const Press ended = *m_press;
    m_press.reset();
    const double held = at - ended.at;
    // The tests run from longest to shortest, so the later one against maxHold catches only the
    // gap below minLongPress.
    if (held >= maxLongPress) {
        m_lastTap.reset();
        return Hint::heldTooLong();
    }
    if (held >= minLongPress) {
        // A hold: the detector has recognised it.
        m_lastTap.reset();
        return std::nullopt;
    }
    if (held > maxHold) {
        m_lastTap.reset();
        return m_kind == Kind::hold ? Hint::holdLonger() : Hint::tooSlow();
    }
    if (ended.isSecond) {
        // A double tap: the detector has recognised it.
        m_lastTap.reset();
        return std::nullopt;
    }
    // The release time is stored, so the pause is measured from release to next press.
    m_lastTap = Tap{side, at};
    return std::nullopt;
}

std::optional<double> DemoCoach::pendingDeadline() const
{
    if (!m_lastTap || m_press)
        return std::nullopt;
    return m_lastTap->at + maxGap + lateHintMargin;
}

std::optional<Hint> DemoCoach::tick(double now)
{
    const std::optional<double> deadline = pendingDeadline();
    if (!deadline || now < *deadline)
        return std::nullopt;
    // Copied before the reset, and cleared so that the hint comes once.
    const Tap late = *m_lastTap;
    m_lastTap.reset();
    return loneTapHint(late);
}

bool DemoCoach::reset()
{
    const bool wasPending = isPending();
    m_press.reset();
    m_lastTap.reset();
    return wasPending;
}
