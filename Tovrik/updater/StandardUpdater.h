#pragma once

#include "Tovrik/updater/UpdaterFramework.h"
#include "TovrikCore/app/InfoDictionary.h"
#include "TovrikCore/updates/VersionLayout.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <memory>

class QNetworkReply;
class UpdateCheckWindow;

// The program's own update framework. Started, it checks the feed a few minutes after launch and
// then once a day; a newer build is downloaded into the cache folder, its length and Ed25519
// signature checked before anything is unpacked, and unpacked into a new version folder. The
// delegate then gets the will-install-on-quit moment with the closure that switches `current`
// to the new version and relaunches from it; without a delegate taking charge, the switch happens
// when the program quits. A check the person asks for shows UpdateCheckWindow.
class StandardUpdater final : public UpdaterController
{
    Q_OBJECT
public:
    // The first check waits so that a start at login is not slowed down.
    static constexpr double defaultFirstCheckDelay = 5 * 60.0;
    static constexpr double checkInterval = 24 * 60 * 60.0;
    // A feed or archive request is given up after this long without data.
    static constexpr int transferTimeoutMs = 30000;

    struct Settings
    {
        QByteArray publicKey;    // raw Ed25519 key
        qint64 runningBuild = 0; // CFBundleVersion
        QString runningVersion;  // CFBundleShortVersionString, for the window
        QString appName;         // CFBundleDisplayName
        VersionLayout layout{QString()};
        VersionLayout::Running running;
        QString cacheFolder;
        double firstCheckDelay = defaultFirstCheckDelay;
    };

    // The factory for this process: none (with a log line saying why) when the build has no
    // update key or no build number, or when the program does not run from the version layout.
    static UpdaterFactory factory(const InfoDictionary &info,
                                  double firstCheckDelay = defaultFirstCheckDelay);

    StandardUpdater(Settings settings, UpdaterDelegate &delegate);
    ~StandardUpdater() override;

    void startUpdater() override;
    bool canCheckForUpdates() const override { return m_phase == Phase::idle; }
    void checkForUpdates() override;

    // For tests and screenshots: the window of the check the person asked for, while it exists.
    UpdateCheckWindow *window() const { return m_window.get(); }

private:
    enum class Phase { stopped, idle, checking, offering, downloading, waiting, installing };

    void setPhase(Phase phase);
    void beginCycle(bool userInitiated);
    void feedArrived();
    void download();
    void downloadFinished();
    void prepare();
    void ready();
    void install(bool relaunch);
    void abort(int code, const QString &message);
    void finish();
    void scheduleNext(double seconds);
    void cleanUpDownload();
    QNetworkReply *get(const QUrl &url);

    Settings m_settings;
    UpdaterDelegate &m_delegate;
    Phase m_phase = Phase::stopped;
    bool m_userInitiated = false;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QFile m_download;
    qint64 m_received = 0;
    UpdateItem m_item;
    QTimer m_schedule;
    std::unique_ptr<UpdateCheckWindow> m_window;
};
