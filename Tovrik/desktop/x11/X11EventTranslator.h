#pragma once

#include "Tovrik/desktop/KeyTap.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

// Turns the X server's device events (key presses and releases by keycode, button presses and
// releases, pointer motion) into the tap's events in the program's key space. It keeps which keys
// and buttons are down, so that modifier flags come from the keys really held, repeats of a key
// that is already down (autorepeat) are dropped, and a drag is told from a mere pointer move.
class X11EventTranslator
{
public:
    // What a keycode is, resolved from its keysym.
    enum class KeyRole : std::uint8_t {
        other,
        shiftLeft,
        shiftRight,
        controlLeft,
        controlRight,
        optionLeft, // Alt, Meta, AltGr
        optionRight,
        commandLeft, // Super, Hyper
        commandRight,
        capsLock,
    };

    // The X event types (core protocol numbers).
    enum XType : int { keyPress = 2, keyRelease = 3, buttonPress = 4, buttonRelease = 5, motionNotify = 6 };

    void setRole(unsigned keycode, KeyRole role) { m_roles[keycode & 0xFF] = role; }
    // Forgets every keycode's role (before a new keyboard mapping is read).
    void clearRoles() { m_roles.fill(KeyRole::other); }
    KeyRole role(unsigned keycode) const { return m_roles[keycode & 0xFF]; }

    // One device event; none when the tap does not deliver it (key releases of ordinary keys,
    // repeats, pointer moves without a button, scroll-button releases). `deliver` false keeps
    // track of the event without reporting it (our own synthetic keys).
    std::optional<TapEvent> translate(int type, unsigned detail, double timestamp, bool deliver = true);

    // The flags of the modifier keys held now.
    std::uint64_t flags() const;

private:
    std::optional<TapEvent> key(bool press, unsigned keycode, double timestamp);
    std::optional<TapEvent> button(bool press, unsigned button, double timestamp);
    std::optional<TapEvent> motion(double timestamp) const;

    std::array<KeyRole, 256> m_roles{};
    std::bitset<256> m_keysDown;
    std::bitset<32> m_buttonsDown;
};
