/*
 * Routes each device event to a handler for keys, buttons or motion, which updates the held state
 * and builds the tap event from it. Modifier flags are not stored: flags() works them out from the
 * keys down and their current roles whenever an event is built. Events therefore have to arrive in
 * order, and those not to be delivered must still be passed in, or later flags and drags would be
 * wrong.
 */
#include "Tovrik/desktop/x11/X11EventTranslator.h"

#include "TovrikCore/gesture/ShiftKey.h"

namespace {

using Role = X11EventTranslator::KeyRole;

// The key code of a modifier key's flags-changed event.
std::int64_t modifierKeyCode(Role role)
{
    switch (role) {
    case Role::shiftLeft:
        return ShiftKey::leftKeyCode;
    case Role::shiftRight:
        return ShiftKey::rightKeyCode;
    case Role::controlLeft:
        return TapEvent::controlKeyCode;
    case Role::controlRight:
        return TapEvent::rightControlKeyCode;
    case Role::optionLeft:
        return TapEvent::optionKeyCode;
    case Role::optionRight:
        return TapEvent::rightOptionKeyCode;
    case Role::commandLeft:
        return TapEvent::commandKeyCode;
    case Role::commandRight:
        return TapEvent::rightCommandKeyCode;
    case Role::capsLock:
        return TapEvent::capsLockKeyCode;
    case Role::other:
        break;
    }
    return 0;
}

// The flag bits a held modifier key sets: the modifier's mask and the key's own device bit.
std::uint64_t heldFlags(Role role)
{
    // Left and right share the modifier's mask but differ in the device bit. With both Control
    // keys down the flags hold controlFlag, 0x1 and 0x2000; letting go of the left removes only
    // 0x1, since the right still supplies the mask.
    switch (role) {
    case Role::shiftLeft:
        return ShiftKey::shiftMask | ShiftKey::deviceBit(TriggerSide::left);
    case Role::shiftRight:
        return ShiftKey::shiftMask | ShiftKey::deviceBit(TriggerSide::right);
    case Role::controlLeft:
        return TapEvent::controlFlag | 0x1;
    case Role::controlRight:
        return TapEvent::controlFlag | 0x2000;
    case Role::optionLeft:
        return TapEvent::optionFlag | 0x20;
    case Role::optionRight:
        return TapEvent::optionFlag | 0x40;
    case Role::commandLeft:
        return TapEvent::commandFlag | 0x8;
    case Role::commandRight:
        return TapEvent::commandFlag | 0x10;
    // Caps Lock adds no bits, so its press and release events carry the same flags when nothing
    // else changes.
    case Role::capsLock: // a lock, not a held modifier
    case Role::other:
        break;
    }
    return 0;
}

constexpr unsigned firstScrollButton = 4; // buttons 4 to 7 are the wheel's four directions
constexpr unsigned lastScrollButton = 7;

} // namespace

std::uint64_t X11EventTranslator::flags() const
{
    // This bit is set even when no modifier is held, so the result is not a plain zero at rest.
    std::uint64_t flags = ShiftKey::nonCoalesced;
    for (unsigned code = 0; code < m_keysDown.size(); ++code) {
        if (m_keysDown[code])
            flags |= heldFlags(m_roles[code]);
    }
    return flags;
}

std::optional<TapEvent> X11EventTranslator::translate(int type, unsigned detail, double timestamp,
                                                      bool deliver)
{
    std::optional<TapEvent> event;
    switch (type) {
    case keyPress:
    case keyRelease:
        // The mask keeps the keycode within the 256 entries of m_keysDown and m_roles, which are
        // indexed without a bounds check.
        event = key(type == keyPress, detail & 0xFF, timestamp);
        break;
    case buttonPress:
    case buttonRelease:
        event = button(type == buttonPress, detail, timestamp);
        break;
    case motionNotify:
        event = motion(timestamp);
        break;
    default:
        break;
    }
    // The handlers have already updated the state here, so an undelivered Shift press still shows
    // in the flags of the next key.
    return deliver ? event : std::nullopt;
}

std::optional<TapEvent> X11EventTranslator::key(bool press, unsigned keycode, double timestamp)
{
    // A press of a key already down is the server's autorepeat; a release of a key not down is a
    // leftover from before the tap started.
    if (press == bool(m_keysDown[keycode]))
        return std::nullopt;
    // Stored before flags() is called, so a modifier's press includes its own bits and its release
    // no longer does. Both are sent as flagsChanged, and the flags tell them apart.
    m_keysDown[keycode] = press;
    const Role role = m_roles[keycode];
    if (role != Role::other)
        return TapEvent{TapEvent::flagsChanged, modifierKeyCode(role), flags(), timestamp};
    if (!press)
        return std::nullopt; // key releases are not tapped
    return TapEvent{TapEvent::keyDown, TapEvent::otherKeyBase + keycode, flags(), timestamp};
}

std::optional<TapEvent> X11EventTranslator::button(bool press, unsigned button, double timestamp)
{
    // Wheel buttons return before m_buttonsDown is touched, so scrolling never turns a pointer
    // move into a drag.
    if (button >= firstScrollButton && button <= lastScrollButton) {
        if (!press)
            return std::nullopt; // the wheel's release carries nothing
        return TapEvent{TapEvent::scrollWheel, 0, flags(), timestamp};
    }
    // Only buttons below 32 are tracked; a higher one is still reported as another mouse button
    // but cannot start a drag.
    if (button < m_buttonsDown.size())
        m_buttonsDown[button] = press;
    std::uint32_t type;
    if (button == 1)
        type = press ? TapEvent::leftMouseDown : TapEvent::leftMouseUp;
    else if (button == 3)
        type = press ? TapEvent::rightMouseDown : TapEvent::rightMouseUp;
    else
        type = press ? TapEvent::otherMouseDown : TapEvent::otherMouseUp;
    return TapEvent{type, 0, flags(), timestamp};
}

std::optional<TapEvent> X11EventTranslator::motion(double timestamp) const
{
    std::uint32_t type;
    // With several buttons held, left wins over right, and right over the others.
    if (m_buttonsDown[1])
        type = TapEvent::leftMouseDragged;
    else if (m_buttonsDown[3])
        type = TapEvent::rightMouseDragged;
    else if (m_buttonsDown.any())
        type = TapEvent::otherMouseDragged;
    else
        return std::nullopt; // a plain pointer move is not tapped
    return TapEvent{type, 0, flags(), timestamp};
}
