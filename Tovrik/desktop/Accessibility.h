#pragma once

#include "Tovrik/desktop/AccessibleElement.h"

#include <QRect>

// The desktop's accessibility service (AT-SPI on X11): where other applications' focused fields
// are found, and whether the program may use it at all.
class Accessibility
{
public:
    virtual ~Accessibility() = default;

    // The focused element of the active window of the application with this process id; null
    // when the application does not report one.
    virtual ElementRef focusedElement(qint32 pid) = 0;

    // The first screen's frame in the window system's coordinates (origin top left); an empty
    // rectangle when there is no screen.
    virtual QRect firstScreen() const = 0;

    // Whether the program may watch keys, post keys and read other applications' fields.
    virtual bool isTrusted() = 0;
    // Asks the desktop to switch accessibility on for every application.
    virtual void requestTrust() = 0;
};
