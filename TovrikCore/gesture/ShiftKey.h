#pragma once

#include "TovrikCore/gesture/TriggerSide.h"

#include <cstdint>

// The Shift keys in the program's own key space: the key codes and event flags of the keyboard the
// program was first written for. The X11 layer translates its keycodes and modifier state into
// these, so the detector and the tour's scripted key events speak one language on every desktop.
namespace ShiftKey {

constexpr std::int64_t leftKeyCode = 56;
constexpr std::int64_t rightKeyCode = 60;

// Set in the flags while any Shift key is down.
constexpr std::uint64_t shiftMask = 0x20000;
// The flags of a Shift release with no other modifier held.
constexpr std::uint64_t nonCoalesced = 0x100;
// Control, Option (Alt) and Command (Super): any of them held turns a Shift event into an
// interruption. Caps Lock, Function and the Shift mask itself do not count.
constexpr std::uint64_t otherModifierMask = 0x1C0000;

constexpr std::int64_t keyCode(TriggerSide side)
{
    return side == TriggerSide::left ? leftKeyCode : rightKeyCode;
}

// The bit that says this particular Shift key is down.
constexpr std::uint64_t deviceBit(TriggerSide side)
{
    return side == TriggerSide::left ? 0x2 : 0x4;
}

// The event flags while this key is held on its own.
constexpr std::uint64_t flags(TriggerSide side)
{
    return shiftMask | nonCoalesced | deviceBit(side);
}

// The flags that, on an event of this side's key, mean another modifier is held: Control, Option,
// Command, or the opposite Shift key.
constexpr std::uint64_t otherModifiers(TriggerSide side)
{
    return otherModifierMask | deviceBit(opposite(side));
}

} // namespace ShiftKey
