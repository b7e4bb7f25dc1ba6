#pragma once

#include <cstdint>
#include <functional>

// One observed input event, in the program's own key space (the key codes and flag masks of
// ShiftKey): the platform layer translates its keycodes and modifier state into these.
struct TapEvent
{
    // The event types the tap delivers, numbered as in the program's key space. Key releases and
    // plain pointer motion are never delivered.
    enum Type : std::uint32_t {
        leftMouseDown = 1,
        leftMouseUp = 2,
        rightMouseDown = 3,
        rightMouseUp = 4,
        leftMouseDragged = 6,
        rightMouseDragged = 7,
        keyDown = 10,
        flagsChanged = 12, // a modifier key (Shift, Control, Alt, Super, Caps Lock) went down or up
        scrollWheel = 22,
        otherMouseDown = 25,
        otherMouseUp = 26,
        otherMouseDragged = 27,
    };

    // Key codes of the modifier keys other than Shift (Shift's are in ShiftKey).
    static constexpr std::int64_t commandKeyCode = 55;
    static constexpr std::int64_t capsLockKeyCode = 57;
    static constexpr std::int64_t optionKeyCode = 58;
    static constexpr std::int64_t controlKeyCode = 59;
    static constexpr std::int64_t rightCommandKeyCode = 54;
    static constexpr std::int64_t rightOptionKeyCode = 61;
    static constexpr std::int64_t rightControlKeyCode = 62;
    // Ordinary keys keep their platform keycode above this base, so they never collide with the
    // modifier codes above; nothing reads them but as "another key".
    static constexpr std::int64_t otherKeyBase = 0x1000;

    // Flag bits (held modifiers) besides ShiftKey's.
    static constexpr std::uint64_t controlFlag = 0x40000;
    static constexpr std::uint64_t optionFlag = 0x80000;
    static constexpr std::uint64_t commandFlag = 0x100000;
    static constexpr std::uint64_t capsLockFlag = 0x10000;

    std::uint32_t type = keyDown;
    std::int64_t keyCode = 0;
    std::uint64_t flags = 0;
    double timestamp = 0; // seconds on the monotonic clock (Clock::uptime)

    friend bool operator==(const TapEvent &, const TapEvent &) = default;
};

// A listen-only source of the user's key, button and scroll events across the whole session. It
// never changes, delays or swallows an event, and it leaves out the keys this program posts
// itself (KeyPoster), so those are never taken for the user's.
class KeyTap
{
public:
    using Handler = std::function<void(const TapEvent &)>;

    virtual ~KeyTap() = default;

    // Starts delivering events to `handler` on the main thread, from the event loop. False when
    // the tap cannot be made (no display, the extension missing); calling it again retries.
    // While running, a further call returns true and keeps the first handler.
    virtual bool start(Handler handler) = 0;
    // Stops delivery; the handler is never called after this returns.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Hands over at once, on this thread, the events that have already arrived but wait for the
    // event loop: a deadline is then judged after what the user did before it, however late the
    // program got to read it.
    virtual void deliverPending() {}
};
