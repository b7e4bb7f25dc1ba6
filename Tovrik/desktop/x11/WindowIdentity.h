#pragma once

#include "Tovrik/desktop/x11/DesktopFiles.h"

#include <QString>

typedef struct _XDisplay Display;

// Who a top-level window belongs to, as every part of the program names it.
struct WindowIdentity
{
    QString identifier; // the desktop-file id, else the window's class (else its instance name)
    QString wmClass;
    QString instance;
};

// The identity of `window`; empty when it has neither an application id nor a class. A GTK
// application's window says its application id (`_GTK_APPLICATION_ID`), which is its desktop-file
// id; its class is only the program's name ("Mousepad" for org.xfce.mousepad), so the id is asked
// first. X errors are the caller's to handle.
WindowIdentity windowIdentity(Display *display, unsigned long window, DesktopFiles &files);
