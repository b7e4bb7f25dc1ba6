#pragma once

#include "Tovrik/updater/UpdaterFramework.h"

// The update framework as a script, for tests: the test sets whether a check can start, plays the
// delegate's callbacks and reads what the framework was asked.
class FakeUpdater final : public UpdaterController
{
    Q_OBJECT
public:
    explicit FakeUpdater(UpdaterDelegate &delegate, bool canCheck = true)
        : delegate(delegate), canCheck(canCheck)
    {
    }
    void startUpdater() override { ++starts; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++manualChecks; }
    void setCanCheck(bool value)
    {
        canCheck = value;
        emit canCheckForUpdatesChanged(value);
    }
    // The will-install-on-quit moment of a downloaded update; true when the delegate took charge.
    bool offerReadyUpdate(std::function<void()> installNow, const QString &version = QStringLiteral("1.0.1"))
    {
        UpdateItem item;
        item.displayVersionString = version;
        return delegate.willInstallUpdateOnQuit(item, std::move(installNow));
    }

    UpdaterDelegate &delegate;
    bool canCheck = true;
    int starts = 0;
    int manualChecks = 0;
};
