#pragma once
// Drives keys by keycode through the XTest extension, on a connection of the test's own: the
// user's hands in desktop tests (independent of the program's key poster).

typedef struct _XDisplay Display;

class XTestKeys
{
public:
    XTestKeys();
    ~XTestKeys();
    XTestKeys(const XTestKeys &) = delete;
    XTestKeys &operator=(const XTestKeys &) = delete;

    bool ok() const { return m_display; }
    void key(unsigned keycode, bool press);
    // Several presses of a key without a release between them, as the server's autorepeat sends.
    void repeatedPresses(unsigned keycode, int count);
    // `count` taps of a key, each held `holdMs`, `gapMs` apart, timed by the X server itself: a
    // busy test process cannot stretch them into slower taps than it meant.
    void timedTaps(unsigned keycode, int count, unsigned long holdMs, unsigned long gapMs);
    // One press held `holdMs`, timed by the X server likewise.
    void timedHold(unsigned keycode, unsigned long holdMs) { timedTaps(keycode, 1, holdMs, 0); }
    // The pointer goes to (x, y) on the screen and the first button clicks there.
    void click(int x, int y);

private:
    Display *m_display;
};
