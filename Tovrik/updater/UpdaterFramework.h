#pragma once

#include "TovrikCore/updates/Appcast.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The update framework as the program sees it: a standard updater controller that, once started,
// checks the feed on its own schedule, downloads and verifies a found release, and tells its
// delegate what happens. `Updates` talks to it only through these operations, so it can be tested
// against a fake. All calls and callbacks on the main thread.

using UpdateItem = AppcastItem;

// How a cycle ended early. The framework's own errors carry `UpdaterError::domain`.
struct UpdaterError
{
    static constexpr auto frameworkDomain = "app.tovrik.Tovrik.updater";
    enum Code {
        noUpdate = 1001,        // a check the user asked for found nothing newer
        feedUnreadable = 2001,  // the feed could not be fetched or read
        downloadFailed = 3001,  // the archive could not be fetched
        wrongLength = 3002,     // the archive's size is not the one the feed gave
        badSignature = 3003,    // the archive is not signed by the program's key
        unpackRefused = 3004,   // the archive holds something that may not be unpacked
        installFailed = 4001,   // the new version could not be put in place
        cancelledByUser = 4007, // the person chose "Later" or closed the window
    };

    QString domain = QString::fromLatin1(frameworkDomain);
    int code = 0;
    QString message;
};

// The updater's delegate: what it asks and what it is told.
class UpdaterDelegate
{
public:
    virtual ~UpdaterDelegate() = default;
    virtual QString feedURLString() = 0;
    virtual void didFindValidUpdate(const UpdateItem &item) = 0;
    virtual void didNotFindUpdate() = 0;
    // The update is downloaded and verified and would be installed when the program quits. Answering
    // true takes charge: the framework then installs only when `installNow` is called (which also
    // relaunches the program) or at quit.
    virtual bool willInstallUpdateOnQuit(const UpdateItem &item, std::function<void()> installNow) = 0;
    virtual void willInstallUpdate(const UpdateItem &item) = 0;
    virtual void didFinishUpdateCycle(const std::optional<UpdaterError> &error) = 0;
    virtual void didAbortWithError(const UpdaterError &error) = 0;
};

// The standard updater controller: made stopped, started once.
class UpdaterController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // From now on the framework schedules and runs its own checks.
    virtual void startUpdater() = 0;
    // Whether a check can start now; canCheckForUpdatesChanged tells every change.
    virtual bool canCheckForUpdates() const = 0;
    // The check the person asked for; the framework shows its own window.
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);
};

// Makes the controller with `delegate` and no user-driver delegate, not started. None when this
// installation cannot update itself (no public key, not installed in the version layout).
using UpdaterFactory = std::function<std::unique_ptr<UpdaterController>(UpdaterDelegate &delegate)>;
