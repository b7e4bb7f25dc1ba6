#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One window of a running application, as the desktop lists it.
struct RunningWindow
{
    // The application's identifier, the same one the front-application lookup gives (its
    // desktop-file id, else the window's class); empty when the window has neither.
    QString identifier;
    // What the window says it is (its class), for an application no desktop file names.
    QString className;
    qint64 pid = 0;

    friend bool operator==(const RunningWindow &, const RunningWindow &) = default;
};

// The applications running now: their ordinary windows that the window manager manages (no
// docks, panels, menus or tool windows), in the order the desktop gives. `changed` tells when that
// list may have changed (a window opened or closed).
class RunningApplications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<RunningWindow> windows() const = 0;

signals:
    void changed();
};
