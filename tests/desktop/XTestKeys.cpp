/*
 * Sends key and button events through the XTEST extension on an X connection of its own. Each
 * sending method ends with XSync, so the server has processed its requests on return.
 */
#include "XTestKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestKeys::XTestKeys() : m_display(XOpenDisplay(nullptr)) {}

XTestKeys::~XTestKeys()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XTestKeys::key(unsigned keycode, bool press)
{
    XTestFakeKeyEvent(m_display, keycode, press ? True : False, CurrentTime);
    XSync(m_display, False);
}

void XTestKeys::timedTaps(unsigned keycode, int count, unsigned long holdMs, unsigned long gapMs)
{
    for (int i = 0; i < count; ++i) {
        // Each delay counts from the event before: two taps with hold 50 and gap 100 press at 0
        // and 150 ms and release at 50 and 200.
        XTestFakeKeyEvent(m_display, keycode, True, i == 0 ? CurrentTime : gapMs);
        XTestFakeKeyEvent(m_display, keycode, False, holdMs);
    }
    XSync(m_display, False);
}

void XTestKeys::repeatedPresses(unsigned keycode, int count)
{
    // No release is sent, so the key stays down until key() releases it.
    for (int i = 0; i < count; ++i)
        XTestFakeKeyEvent(m_display, keycode, True, CurrentTime);
    XSync(m_display, False);
}

void XTestKeys::click(int x, int y)
{
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
}
