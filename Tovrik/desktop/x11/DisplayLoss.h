#pragma once

typedef struct _XDisplay Display;

// The X server going away under the program: a logout, a display manager that restarts, a crashed
// or killed server.
//
// Left to themselves, Xlib and Qt end the process with exit(): Xlib's default handler from
// whichever thread met the broken connection (the clipboard owner's, for one), Qt's xcb plugin from
// the main thread ("The X11 connection broke"). Two threads then ran the exit handlers and static
// destructors at once, or one ran them while the other threads still worked with what they took
// apart, and the program crashed at every logout, leaving a crash report for the next start.
//
// Here every loss ends in one place instead. A connection of ours (watched) that breaks on another
// thread is only noted: Xlib returns into the caller, whose loop sees the loss and ends quietly, and
// the main thread is asked to end the process. On the main thread, and for connections that are not
// ours (Qt's own), the process ends at once. Ending is one log line and `_exit(1)`: no exit
// handlers, no static destructors, no crash record; without a display nothing can be shown, read or
// handed over any more (the clipboard keeper included), and the preferences are written as they
// change.
namespace DisplayLoss {

// Installs the process's part: Xlib's I/O error handler (one per process; Qt installs its own as it
// connects, so this comes after the QGuiApplication is made), a handler of Qt's messages that takes
// Qt's own report of a broken connection, and the way other threads ask the main thread to end.
// `program` starts the log line of a process without Qt's log categories (the clipboard keeper);
// null for the program's own category. Main thread; again after a new application object.
void install(const char *program = nullptr);

// A connection of ours: its loss is noted and Xlib returns into the caller (on a thread that is not
// the main thread), instead of ending the process from there. Installs Xlib's handler too, so a
// connection opened before `install` is covered. `forget` after closing it.
void watch(Display *display);
void forget(Display *display);

// Whether this connection of ours broke; a loop on it then ends.
bool isLost(Display *display);
// Ends the process (see above) when the display has gone; returns otherwise. For the main thread's
// steps that would wait for a thread or a process that needs the display (the quit's hand-over of
// the clipboard, joining the clipboard owner's thread).
void endIfGone();

// Ends the process: the log line, then _exit(1). Safe on any thread; only the first caller ends it,
// the others wait for the end.
[[noreturn]] void endProcess();

} // namespace DisplayLoss
