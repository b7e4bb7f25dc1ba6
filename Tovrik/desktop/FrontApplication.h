#pragma once

#include <QString>

#include <optional>

// The application of the active window.
struct FrontApp
{
    qint64 pid = 0; // 0 when the window does not say which process owns it
    // The application's identifier, the same everywhere (the "Turn off in" list, log lines): its
    // desktop-file id (the .desktop file's name without the suffix) when one matches the window,
    // else the window's class (WM_CLASS); empty when the window has neither.
    QString identifier;
    // A terminal emulator: its desktop entry says Categories=TerminalEmulator, or it is one of the
    // known terminals by name. No key stroke is ever sent to it.
    bool isTerminal = false;

    friend bool operator==(const FrontApp &, const FrontApp &) = default;
};

class FrontApplication
{
public:
    virtual ~FrontApplication() = default;
    // None when no window is active.
    virtual std::optional<FrontApp> front() const = 0;
};
