#pragma once

#include <memory>

typedef struct _XDisplay Display;

// An Xlib connection of our own on $DISPLAY, apart from Qt's: the key tap, the key poster and the
// window queries each hold one, so a slow reply on one never stalls the others or Qt. Each is
// watched for the X server going away (DisplayLoss): a loss met on another thread than the main
// one returns into the caller, whose loop then ends; on the main thread it ends the program.
class X11Connection
{
public:
    // None when there is no X display.
    static std::unique_ptr<X11Connection> open();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    Display *display() const { return m_display; }
    // Whether the X server went away under this connection.
    bool isLost() const;

private:
    explicit X11Connection(Display *display) : m_display(display) {}
    Display *m_display;
};
