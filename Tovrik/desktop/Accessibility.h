#pragma once

#include "Tovrik/desktop/AccessibleElement.h"

#include <QRect>

// What keeps the program from working with other applications; all false once it may.
struct TrustGaps
{
    bool record = false; // the X server offers no RECORD: the Shift keys cannot be watched
    bool xtest = false;  // the X server offers no XTEST: no copy or paste keys can be sent
    bool bus = false;    // the accessibility bus is switched off

    // Missing parts of the X server, which switching accessibility on cannot mend.
    bool serverLacks() const { return record || xtest; }
    bool any() const { return record || xtest || bus; }
    bool operator==(const TrustGaps &) const = default;
};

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
    // What is missing while the program may not (nothing once it may).
    virtual TrustGaps trustGaps() = 0;
    // Switches accessibility on for every application; the caller has asked the user first.
    virtual void requestTrust() = 0;
};
