#pragma once

#include "Tovrik/desktop/AwayNotifications.h"
#include "Tovrik/updater/UpdaterFramework.h"
#include "TovrikCore/app/InfoDictionary.h"
#include "TovrikCore/metrics/ClientMetricEvent.h"
#include "TovrikCore/updates/UpdateInstallMoment.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ClientMetrics;
class IdleTime;

// The program's owner of the update framework: it holds the updater, mirrors whether a check can
// start and whether an update waits (for the tray menu), records each outcome as a metrics event,
// and installs a downloaded update only at a quiet moment: when the person is away or has been
// idle for ten minutes, never while a job runs, a Shift hold is armed or one of the program's
// windows is open. "Check for Updates…" installs a waiting update at once. Main thread only.
class Updates : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool updaterCanCheck READ updaterCanCheck NOTIFY updaterCanCheckChanged)
    Q_PROPERTY(bool isUpdateReady READ isUpdateReady NOTIFY isUpdateReadyChanged)

public:
    // What the owner needs of the desktop and the framework; tests hand fakes.
    struct Environment
    {
        UpdaterFactory makeUpdater;          // none: this build cannot update itself
        IdleTime *idleTime = nullptr;        // seconds since the last input; none: unknown
        AwayNotifications *away = nullptr;   // the four away notifications
        std::function<bool()> hasOpenWindow; // default: Updates::anyTitledWindowOpen
    };

    // The updater's delegate, made only with the feed's address. It turns the framework's
    // callbacks into the three closures Updates installs.
    class Feed final : public UpdaterDelegate
    {
    public:
        explicit Feed(QString url) : url(std::move(url)) {}

        const QString url;
        std::function<void(const UpdateItem &, std::function<void()>)> onReady;
        std::function<void()> onCycleEnd;
        std::function<void(ClientMetricEvent::UpdaterAction, ClientMetricEvent::UpdaterOutcome)> onEvent;

        QString feedURLString() override;
        void didFindValidUpdate(const UpdateItem &item) override;
        void didNotFindUpdate() override;
        bool willInstallUpdateOnQuit(const UpdateItem &item, std::function<void()> installNow) override;
        void willInstallUpdate(const UpdateItem &item) override;
        void didFinishUpdateCycle(const std::optional<UpdaterError> &error) override;
        void didAbortWithError(const UpdaterError &error) override;

    private:
        void event(ClientMetricEvent::UpdaterAction action, ClientMetricEvent::UpdaterOutcome outcome);
    };

    // Without "TovrikFeedURL" (text, not empty), or when the framework cannot run here, there is
    // no updater: isAvailable() is false and nothing else happens.
    Updates(const InfoDictionary &info, Environment environment, QObject *parent = nullptr);
    // With no framework at all: never an updater, whatever the feed.
    explicit Updates(const InfoDictionary &info, QObject *parent = nullptr);
    ~Updates() override;

    bool isAvailable() const { return m_isAvailable; }
    bool updaterCanCheck() const { return m_updaterCanCheck; }
    bool isUpdateReady() const { return m_isUpdateReady; }

    // Set by the application controller: a job is in flight or a Shift hold is armed.
    std::function<bool()> isBusy = [] { return false; };
    // Set by the application controller; without metrics nothing is recorded.
    ClientMetrics *metrics = nullptr;
    // Where events go when there is no ClientMetrics object; tests record here.
    std::function<void(const ClientMetricEvent &)> recordEvent;

    // The menu's action: installs a waiting update at once, else asks for the framework's check.
    void checkForUpdates();

    void updateReady(const UpdateItem &item, std::function<void()> install);
    void stopWaiting();
    void record(ClientMetricEvent::UpdaterAction action, ClientMetricEvent::UpdaterOutcome outcome);
    void installIfAway(const UpdateInstallMoment &moment);
    bool hasOpenWindow() const;

    // Whether a visible or minimised titled top-level window of this program exists (the settings
    // window, the tour, the updater's own window); the chip and menus never count.
    static bool anyTitledWindowOpen();

    // For tests: the idle tick while an update waits, and how many away observers are registered.
    const QTimer *tick() const { return m_tick.get(); }
    std::size_t awayObserverCount() const { return m_awayObservers.size(); }

signals:
    void updaterCanCheckChanged(bool canCheck);
    void isUpdateReadyChanged(bool ready);

private:
    void setUpdaterCanCheck(bool value);
    void setIsUpdateReady(bool value);
    double idleSeconds() const;

    Environment m_environment;
    bool m_isAvailable = false;
    bool m_updaterCanCheck = false;
    bool m_isUpdateReady = false;
    std::unique_ptr<Feed> m_feed;
    std::unique_ptr<UpdaterController> m_controller;
    QMetaObject::Connection m_observation;
    std::function<void()> m_installNow;
    std::unique_ptr<QTimer> m_tick;
    std::vector<AwayNotifications::Token> m_awayObservers;
};
