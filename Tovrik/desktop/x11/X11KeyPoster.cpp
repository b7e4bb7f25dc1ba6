/*
 * Types a copy or paste shortcut as fake key events. A post first makes sure of a connection with
 * XTEST, then asks for the stroke that suits the application, waits until no modifier is
 * physically down, and sends. The wait matters because the server would combine a held key with
 * the fake ones into a different shortcut. Failure at each of these steps yields false with
 * nothing typed.
 */
#include "Tovrik/desktop/x11/X11KeyPoster.h"

#include "Tovrik/desktop/x11/PostedKeys.h"
#include "Tovrik/textaccess/EditKeyStroke.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QLoggingCategory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcX11)

X11KeyPoster::X11KeyPoster(Scheduler &scheduler) : m_scheduler(scheduler) {}

X11KeyPoster::~X11KeyPoster() = default;

bool X11KeyPoster::ensureConnection()
{
    // The connection is stored once XTEST has answered, so a failed attempt leaves m_x null and
    // the next post tries again from the start.
    if (m_x)
        return true;
    auto x = X11Connection::open();
    if (!x)
        return false;
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(x->display(), &eventBase, &errorBase, &major, &minor)) {
        qCWarning(lcX11) << "the X server has no XTEST extension: no copy or paste strokes";
        return false;
    }
    m_x = std::move(x);
    return true;
}

// Needs m_x, so ensureConnection() must have succeeded first. It compares the keys that are down
// now with the keycodes the server treats as modifiers.
bool X11KeyPoster::modifierHeld() const
{
    Display *display = m_x->display();
    char keys[32];
    XQueryKeymap(display, keys);
    XModifierKeymap *map = XGetModifierMapping(display);
    if (!map)
        return false;
    bool held = false;
    // Lock (Caps Lock) and Mod2 (Num Lock) are toggles: their state does not turn a stroke into
    // another shortcut, only a key physically held down would, and that is covered by the keymap.
    for (int i = 0; i < 8 * map->max_keypermod && !held; ++i) {
        // The map is a flat table of eight modifiers with max_keypermod slots each; unused slots
        // hold 0 and must not count as a key.
        const KeyCode code = map->modifiermap[i];
        // The keymap has one bit per keycode: keycode 50 is bit 2 of byte 6.
        held = code != 0 && (keys[code / 8] & (1 << (code % 8)));
    }
    XFreeModifiermap(map);
    return held;
}

bool X11KeyPoster::send(const EditKeyStroke &stroke)
{
    Display *display = m_x->display();
    const KeyCode letter = XKeysymToKeycode(display, stroke.letter == 'v' ? XK_v : XK_c);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    // A keysym without a key gives keycode 0. This is checked before anything is sent, so a stroke
    // is not left half typed.
    if (!letter || (stroke.control && !control) || (stroke.shift && !shift)) {
        qCWarning(lcX11) << "the keyboard map has no key for the stroke" << stroke.letter;
        return false;
    }
    std::vector<KeyCode> modifiers;
    if (stroke.control)
        modifiers.push_back(control);
    if (stroke.shift)
        modifiers.push_back(shift);

    struct KeyEvent
    {
        KeyCode code;
        bool press;
    };
    std::vector<KeyEvent> events;
    for (KeyCode code : modifiers)
        events.push_back({code, true});
    events.push_back({letter, true});
    events.push_back({letter, false});
    // Modifiers are released in reverse order around the letter: control down, shift down, v down,
    // v up, shift up, control up.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        events.push_back({*it, false});

    // Noted before sending: the tap may see them come back before XSync returns.
    const double now = m_scheduler.clock().uptime();
    for (const KeyEvent &event : events)
        PostedKeys::shared().expect(event.code, event.press, now);
    for (const KeyEvent &event : events)
        XTestFakeKeyEvent(display, event.code, event.press ? True : False, CurrentTime);
    // Xlib buffers the fake events; this pushes them out and waits until the server has processed
    // them.
    XSync(display, False);
    return true;
}

QCoro::Task<bool> X11KeyPoster::post(EditKey key, QString appIdentifier)
{
    if (!ensureConnection())
        co_return false;
    const std::optional<EditKeyStroke> stroke =
        EditKeyStroke::forApplication(key, FrontApp{0, appIdentifier});
    if (!stroke) {
        qCInfo(lcX11) << "no" << (key == EditKey::copy ? "copy" : "paste") << "stroke to the terminal"
                      << appIdentifier;
        co_return false;
    }
    const double deadline = m_scheduler.clock().uptime() + modifierWait;
    // The keys are tested before the deadline, so with nothing held the stroke goes out without a
    // sleep. A sleep that reports false gives the stroke up.
    while (modifierHeld()) {
        if (m_scheduler.clock().uptime() >= deadline) {
            qCInfo(lcX11) << "no" << (key == EditKey::copy ? "copy" : "paste")
                          << "stroke: a modifier key is still held";
            co_return false;
        }
        if (!co_await m_scheduler.sleep(modifierPoll))
            co_return false;
    }
    co_return send(*stroke);
}
