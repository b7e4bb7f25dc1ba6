#pragma once

#include "Tovrik/desktop/RunningApplications.h"
#include "Tovrik/desktop/x11/DesktopFiles.h"
#include "Tovrik/desktop/x11/X11Connection.h"

#include <memory>

class QSocketNotifier;

// The running applications from the window manager's client list (_NET_CLIENT_LIST): the managed
// windows whose type is normal (or unset), named as the front-application lookup names them. The
// program's own windows are left out. Watches the list on a connection of its own and announces a
// change when the window manager rewrites it.
class X11RunningApplications final : public RunningApplications
{
    Q_OBJECT
public:
    explicit X11RunningApplications(QObject *parent = nullptr);
    ~X11RunningApplications() override;

    QList<RunningWindow> windows() const override;

private:
    void readEvents();

    std::unique_ptr<X11Connection> m_x;
    QSocketNotifier *m_notifier = nullptr;
    mutable DesktopFiles m_desktopFiles;
    unsigned long m_clientList = 0;
};
