#include "Tovrik/settings/SettingsOpener.h"

#include "Tovrik/desktop/RunningApplications.h"
#include "Tovrik/settings/SettingsWindow.h"

SettingsOpener::SettingsOpener(AppServices &services, RunningSource running)
    : m_services(services), m_running(std::move(running))
{
}

SettingsOpener::~SettingsOpener()
{
    delete m_window.data();
}

SettingsWindow *SettingsOpener::window() const
{
    return m_window;
}

SettingsWindow *SettingsOpener::present()
{
    // A window closed a moment ago waits for its deletion: it is not brought back.
    if (m_window && !m_window->isVisible())
        delete m_window.data();
    if (!m_window)
        m_window = new SettingsWindow(m_services, m_running ? m_running() : nullptr);
    m_window->present();
    return m_window;
}
