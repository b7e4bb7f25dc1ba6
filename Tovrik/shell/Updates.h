#pragma once

#include "TovrikCore/app/InfoDictionary.h"

#include <QObject>

#include <functional>

class ClientMetrics;

// The program's owner of software updates, as the tray menu reads it. A build without an update
// feed (no "TovrikFeedURL") has no updater: the menu then shows no update item. Main thread only;
// each observable value notifies only when it changes.
class Updates : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool updaterCanCheck READ updaterCanCheck NOTIFY updaterCanCheckChanged)
    Q_PROPERTY(bool isUpdateReady READ isUpdateReady NOTIFY isUpdateReadyChanged)

public:
    explicit Updates(const InfoDictionary &info, QObject *parent = nullptr);

    // Fixed for the life of the program: a feed is configured and the updater exists.
    bool isAvailable() const { return m_isAvailable; }
    // The updater's own statement that a check can start now.
    bool updaterCanCheck() const { return m_updaterCanCheck; }
    // A downloaded update waits to be installed.
    bool isUpdateReady() const { return m_isUpdateReady; }

    // The menu's "Check for Updates…": installs a waiting update at once, else asks the updater
    // for a check with its own window. Nothing without an updater.
    void checkForUpdates();

    // Set by the application controller once the rest of the program exists: whether a job is in
    // flight or a Shift hold is armed, and where outcomes are recorded.
    std::function<bool()> isBusy = [] { return false; };
    ClientMetrics *metrics = nullptr;

    // Written from the updater's own state.
    void setUpdaterCanCheck(bool canCheck);
    void setIsUpdateReady(bool ready);

signals:
    void updaterCanCheckChanged();
    void isUpdateReadyChanged();

private:
    bool m_isAvailable = false;
    bool m_updaterCanCheck = false;
    bool m_isUpdateReady = false;
};
