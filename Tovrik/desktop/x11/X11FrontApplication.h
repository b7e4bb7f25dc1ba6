#pragma once

#include "Tovrik/desktop/FrontApplication.h"
#include "Tovrik/desktop/x11/DesktopFiles.h"
#include "Tovrik/desktop/x11/X11Connection.h"

// The active window's application: the window manager's _NET_ACTIVE_WINDOW (the keyboard focus
// when no window manager says), its _NET_WM_PID and its WM_CLASS, named by the matching
// desktop file.
class X11FrontApplication final : public FrontApplication
{
public:
    X11FrontApplication();
    ~X11FrontApplication() override;

    std::optional<FrontApp> front() const override;

private:
    unsigned long activeWindow() const;
    unsigned long clientWindow(unsigned long window) const;

    std::optional<FrontApp> read() const;

    std::unique_ptr<X11Connection> m_x;
    mutable DesktopFiles m_desktopFiles;
    // The answer of the current turn of the main thread, and that turn.
    mutable std::optional<std::pair<quint64, std::optional<FrontApp>>> m_known;
};
