#pragma once

#include "Tovrik/desktop/RunningApplications.h"

// Running applications a test sets; setting them announces a change.
class FakeRunningApplications : public RunningApplications
{
public:
    QList<RunningWindow> windows() const override { return m_windows; }
    void setWindows(const QList<RunningWindow> &windows)
    {
        m_windows = windows;
        emit changed();
    }

private:
    QList<RunningWindow> m_windows;
};
