#pragma once

#include <QPointer>

#include <functional>
#include <memory>

struct AppServices;
class RunningApplications;
class SettingsWindow;

// Opens the settings window: a new one at each opening, or the one on screen brought to the front.
// A closed window is deleted with all it started (its account check, its lists' folded state), so
// every opening starts from the preferences and the account alone. Main thread only.
class SettingsOpener
{
public:
    // Makes the running-applications source of each new window; null offers none.
    using RunningSource = std::function<std::unique_ptr<RunningApplications>()>;

    SettingsOpener(AppServices &services, RunningSource running);
    // A window still open goes with the opener, before the services it reads.
    ~SettingsOpener();
    SettingsOpener(const SettingsOpener &) = delete;
    SettingsOpener &operator=(const SettingsOpener &) = delete;

    // Shows the window, made now unless one is open, and brings it to the front.
    SettingsWindow *present();
    // The open window; null while none is.
    SettingsWindow *window() const;

private:
    AppServices &m_services;
    RunningSource m_running;
    QPointer<SettingsWindow> m_window;
};
