/*
 * Recognizes taps and holds with a state machine over one recorded press, one remembered first tap
 * and the armed and expired flags. handle() passes a lone Shift event to handlePress() or
 * handleRelease() and sends everything else to reset(). tick() moves a held press to armed and
 * then to expired, and nextTick() derives the coming deadline from the same state.
 */
#include "TovrikCore/gesture/TriggerGestureDetector.h"

#include "TovrikCore/gesture/ShiftKey.h"

using Gesture = TriggerGestureDetector::Gesture;

TriggerGestureDetector::Input::Input(EventKind kind, std::int64_t keyCode, std::uint64_t flags)
{
    if (kind == EventKind::other)
        return;
    for (const TriggerSide side : {TriggerSide::left, TriggerSide::right}) {
        if (keyCode == ShiftKey::keyCode(side)) {
            // The device bit tells the two Shift keys apart, which shiftMask cannot: on a left key
            // event, flags 0x20102 mean down and alone, 0x20106 down with the right Shift held
            // too.
            m_key = Trigger{side, (flags & ShiftKey::deviceBit(side)) != 0,
                            (flags & ShiftKey::otherModifiers(side)) != 0};
            return;
        }
    }
    // Any other modifier's own event (Control, Option, Command, Caps Lock, Function) interrupts.
}

TriggerGestureDetector::TriggerGestureDetector(double maxHold, double maxGap, double minLongPress,
                                               double maxLongPress)
    : maxHold(maxHold), maxGap(maxGap), minLongPress(minLongPress), maxLongPress(maxLongPress)
{
}

std::optional<Gesture> TriggerGestureDetector::reset()
{
    const bool wasArmed = m_isArmed;
    m_press.reset();
    m_firstTap.reset();
    m_isArmed = false;
    m_isExpired = false;
    return wasArmed ? std::optional(Gesture::disarmed()) : std::nullopt;
}

std::optional<Gesture> TriggerGestureDetector::handle(const Input &input, double at)
{
    const auto &key = input.key();
    if (!key || key->otherModifiers)
        return reset();
    return key->isDown ? handlePress(key->side, at) : handleRelease(key->side, at);
}

std::optional<Gesture> TriggerGestureDetector::handlePress(TriggerSide side, double at)
{
    // A second press while one is recorded means a release was lost: the key state can no longer
    // be trusted, so everything is forgotten, this press included. Its release then finds no press
    // and reports nothing; the user's next press starts cleanly.
    if (m_press)
        return reset();
    if (m_firstTap && (m_firstTap->side != side || at - m_firstTap->at > maxGap))
        m_firstTap.reset();
    m_press = Stamp{side, at};
    return std::nullopt;
}

std::optional<Gesture> TriggerGestureDetector::handleRelease(TriggerSide side, double at)
{
    if (!m_press || m_press->side != side)
        return reset();
    const double held = at - m_press->at;
    if (held >= maxLongPress)
        return reset();
    // Judged by the times alone, so a release after 0.7 s counts even if no tick armed the press.
    // The disarmed that reset() may return is dropped, because longPress itself ends the armed
    // state.
    if (held >= minLongPress) {
        reset();
        return Gesture::longPress(side);
    }
    if (held > maxHold)
        return reset();

    // A tap.
    if (m_isArmed || m_isExpired)
        return reset();
    m_press.reset();
    if (m_firstTap && m_firstTap->side == side) {
        // Cleared so that a third quick tap starts a new pair instead of completing a second
        // double tap.
        m_firstTap.reset();
        return Gesture::doubleTap(side);
    }
    m_firstTap = Stamp{side, at};
    return std::nullopt;
}

std::optional<Gesture> TriggerGestureDetector::tick(double at)
{
    if (!m_press || m_isExpired)
        return std::nullopt;
    const double held = at - m_press->at;
    if (held >= maxLongPress) {
        const bool wasArmed = m_isArmed;
        // The press stays recorded, so its release is still matched and clears the state without a
        // second disarmed.
        m_isExpired = true;
        m_isArmed = false;
        return wasArmed ? std::optional(Gesture::disarmed()) : std::nullopt;
    }
    if (m_isArmed || held < minLongPress)
        return std::nullopt;
    m_isArmed = true;
    return Gesture::armed(m_press->side);
}

std::optional<double> TriggerGestureDetector::nextTick() const
{
    if (!m_press || m_isExpired)
        return std::nullopt;
    // With the standard thresholds, a press at 10.0 gives 10.5, then 12.0 once armed.
    return m_press->at + (m_isArmed ? maxLongPress : minLongPress);
}
