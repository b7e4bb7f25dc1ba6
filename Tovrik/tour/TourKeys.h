#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class QEvent;

// One input event of the tour window in the program's key space: the tour's own listener and its
// coach read these, never the X key codes.
struct TourInput
{
    enum class Kind {
        keyDown,      // an ordinary key went down
        keyUp,        // an ordinary key went up
        flagsChanged, // a modifier key (Shift, Control, Alt, Super) went down or up
        pointer,      // a mouse button went down or up, a drag, a scroll
    };
    Kind kind = Kind::keyDown;
    // 56 / 60 for the Shift keys and the modifier codes of TapEvent; other keys above
    // TapEvent::otherKeyBase; 0 for pointer events.
    std::int64_t keyCode = 0;
    std::uint64_t flags = 0;
    double at = 0; // seconds on the monotonic clock, the clock of the key tap
    bool isRepeat = false;
    // A key that moves the keyboard focus (Tab, Shift+Tab, the arrow keys): the user walks the
    // window's controls, not a gesture.
    bool movesFocus = false;
    friend bool operator==(const TourInput &, const TourInput &) = default;
};

// Turns the Qt events that reach the tour window into tour inputs. The X server's keycodes for
// the two Shift keys (50 left, 62 right on the PC keyboard map) become the program's 56 and 60,
// the held modifiers become the program's flag bits (each Shift key's own device bit included),
// and the server's event times are carried onto the monotonic clock the same way the key tap
// does it, so a gesture's timing means the same in the tour as everywhere else.
class TourKeys
{
public:
    static constexpr unsigned xLeftShift = 50;
    static constexpr unsigned xRightShift = 62;

    // Carries an X server time (milliseconds) onto the monotonic clock, given the monotonic time
    // the event arrived and whether a Shift key was down before it (a held key's times stay on
    // one scale); the program hands in the key tap's conversion. Without one, the arrival time
    // stands in.
    std::function<double(std::uint32_t serverMs, double receivedAt, bool shiftHeld)> toUptime;

    // `receivedAt`: the monotonic time now.
    std::optional<TourInput> translate(const QEvent *event, double receivedAt);

    // The flags of the modifier keys held now.
    std::uint64_t flags() const;
    // Forgets every held modifier (the window lost the keyboard, so their releases go elsewhere).
    void reset() { m_held = 0; }

private:
    enum Held : std::uint32_t {
        shiftLeft = 1,
        shiftRight = 2,
        control = 4,
        option = 8,
        command = 16,
    };
    double time(const QEvent *event, double receivedAt) const;

    std::uint32_t m_held = 0;
};
