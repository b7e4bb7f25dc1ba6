#pragma once

#include "TovrikCore/tour/FirstRun.h"

#include <functional>
#include <memory>

class WelcomeWindowController;

// The welcome tour's place in the running program: its controller, made on first use and kept for
// the process's life; the launch that opens it on a first run; and the gate that keeps the
// program's own gestures out while the tour window is active, since the tour then hears the Shift
// keys itself. Main thread only.
class TourGate
{
public:
    using Factory = std::function<std::unique_ptr<WelcomeWindowController>()>;

    explicit TourGate(Factory make);
    ~TourGate();
    TourGate(const TourGate &) = delete;
    TourGate &operator=(const TourGate &) = delete;

    // The tour's controller, made on first use; reading it has no other effect.
    WelcomeWindowController &welcome();
    // Opens the tour (a fresh one when its window was closed) or brings it forward.
    void show();
    // At the end of launching: the plan's first run opens the tour, whatever the permission.
    void openAtLaunch(const FirstRun::Plan &plan);
    // The tour window exists and is the active window: the program's gestures step aside.
    bool holdsTheKeys() const;

private:
    Factory m_make;
    std::unique_ptr<WelcomeWindowController> m_welcome;
};
