/*
 * Runs the self-update cycle: fetch the feed, pick a newer build, download its archive, check its
 * length and signature, unpack it beside the installed versions and switch to it. `startUpdater`
 * must come first; after that the timer or `checkForUpdates` starts a cycle, and `m_phase` admits
 * one at a time. Network callbacks carry control from `beginCycle` through `feedArrived`,
 * `download` and `downloadFinished` to `prepare` and `ready`, sharing `m_reply`, `m_item` and
 * `m_userInitiated`. A background update then waits for the delegate or for quitting, while one
 * the person asked for installs at once. A cycle that fails or is cancelled ends in `abort`, which
 * returns to idle and sets the timer again.
 */
#include "Tovrik/updater/StandardUpdater.h"

#include "Tovrik/updater/SafeUnpack.h"
#include "Tovrik/updater/UpdateCheckWindow.h"
#include "TovrikCore/updates/UpdateSignature.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QProcess>

Q_LOGGING_CATEGORY(lcUpdater, "app.tovrik.Tovrik.updates")

UpdaterFactory StandardUpdater::factory(const InfoDictionary &info, double firstCheckDelay)
{
    // The checks run from here down, and the first that fails returns an empty factory, so no
    // updater is made for this build.
    const auto key = UpdateSignature::publicKey(
        Info::text(info, QStringLiteral("TovrikUpdatePublicKey")).value_or(QString()));
    if (!key) {
        qCInfo(lcUpdater, "this build has no update key; it does not update itself");
        return {};
    }
    bool ok = false;
    // The build number is what the feed's items are compared with, so it must parse as a whole
    // positive integer: "120" passes, "1.2" and "0" do not.
    const qint64 build =
        Info::text(info, QStringLiteral("CFBundleVersion")).value_or(QString()).toLongLong(&ok);
    if (!ok || build <= 0) {
        qCWarning(lcUpdater, "this build has no build number; it does not update itself");
        return {};
    }
    const VersionLayout layout = VersionLayout::forUser();
    const QString executable = QCoreApplication::applicationFilePath();
    // Only a program started from inside the per-user versions folder can be replaced by switching
    // versions; a copy from anywhere else is left alone.
    const auto running = layout.running(executable);
    if (!running) {
        qCInfo(lcUpdater, "%s does not run from %s; updates are the package manager's business",
               qUtf8Printable(executable), qUtf8Printable(layout.versionsFolder()));
        return {};
    }
    Settings settings;
    settings.publicKey = *key;
    settings.runningBuild = build;
    settings.runningVersion =
        Info::text(info, QStringLiteral("CFBundleShortVersionString")).value_or(QString());
    settings.appName =
        Info::text(info, QStringLiteral("CFBundleDisplayName")).value_or(QStringLiteral("Tovrik"));
    // `value_or` above covers a missing name only; this covers one that is present but blank.
    if (settings.appName.trimmed().isEmpty())
        settings.appName = QStringLiteral("Tovrik");
    settings.layout = layout;
    settings.running = *running;
    settings.cacheFolder = VersionLayout::cacheFolder();
    settings.firstCheckDelay = firstCheckDelay;
    // The settings are captured by value, so the factory can be called after `info` and these
    // locals are gone. It can still return null, when the delegate's feed address is refused.
    return [settings](UpdaterDelegate &delegate) -> std::unique_ptr<UpdaterController> {
        const QUrl feed(delegate.feedURLString(), QUrl::StrictMode);
        if (!feed.isValid() || !Appcast::isSafeURL(feed)) {
            qCWarning(lcUpdater,
                      "the update feed address is neither https nor http to this machine; no updates");
            return nullptr;
        }
        return std::make_unique<StandardUpdater>(settings, delegate);
    };
}

StandardUpdater::StandardUpdater(Settings settings, UpdaterDelegate &delegate)
    : m_settings(std::move(settings)), m_delegate(delegate)
{
    // Redirects are not followed: a 3xx answer comes back as the reply itself and fails the checks
    // on the finished reply.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network.setTransferTimeout(transferTimeoutMs);
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        // A timer that fires in the middle of a cycle, or while an update waits for the quit,
        // starts nothing and is only set again for the next interval.
        if (m_phase == Phase::idle)
            beginCycle(false);
        else
            scheduleNext(checkInterval);
    });
    // An update that waited until the end is put in place as the program quits; the next start
    // runs it. No relaunch: the person asked to quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // After `install(true)` the phase is already installing when the program quits, so the
        // same update is not installed a second time here.
        if (m_phase == Phase::waiting)
            install(false);
    });
}

StandardUpdater::~StandardUpdater()
{
    // The reply is disconnected before it is aborted, because `abort()` emits `finished` at once
    // and the handler would otherwise run on an object being destroyed.
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
    }
    cleanUpDownload();
}

// Changes the phase and emits `canCheckForUpdatesChanged` only when the answer differs before and
// after, so steps within a running cycle do not signal needlessly. Phase changes must go through
// here, or listeners keep a stale answer.
void StandardUpdater::setPhase(Phase phase)
{
    const bool could = canCheckForUpdates();
    m_phase = phase;
    if (could != canCheckForUpdates())
        emit canCheckForUpdatesChanged(canCheckForUpdates());
}

// Leaves the stopped phase once; later calls do nothing, so they neither reset the timer nor
// delete the staging folder of a running cycle.
void StandardUpdater::startUpdater()
{
    if (m_phase != Phase::stopped)
        return;
    // Half-unpacked folders of an interrupted cycle go; versions are pruned only when one is
    // installed, so the one kept for a rollback stays.
    m_settings.layout.removeStaging();
    setPhase(Phase::idle);
    scheduleNext(m_settings.firstCheckDelay);
}

// Starts the single-shot timer again, replacing any wait still pending. Fractions of a millisecond
// are dropped: 1.5 seconds becomes 1500 ms.
void StandardUpdater::scheduleNext(double seconds)
{
    m_schedule.start(std::chrono::milliseconds(qint64(seconds * 1000)));
}

void StandardUpdater::checkForUpdates()
{
    if (m_phase != Phase::idle)
        return;
    // The window is made at the first manual check and reused. It outlives a cycle, so both
    // handlers test the phase before they act on a click.
    if (!m_window) {
        m_window = std::make_unique<UpdateCheckWindow>(m_settings.appName);
        connect(m_window.get(), &UpdateCheckWindow::installChosen, this, [this] {
            if (m_phase == Phase::offering)
                download();
        });
        connect(m_window.get(), &UpdateCheckWindow::dismissed, this, [this] {
            // Once the phase is installing, closing the window no longer cancels anything.
            if (m_phase == Phase::checking || m_phase == Phase::offering || m_phase == Phase::downloading)
                abort(UpdaterError::cancelledByUser, QStringLiteral("cancelled by the user"));
        });
    }
    m_window->showChecking();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    beginCycle(true);
}

QNetworkReply *StandardUpdater::get(const QUrl &url)
{
    QNetworkRequest request(url);
    // The feed and the archive are always fetched from the network, since a cached feed could hide
    // a new release. Cookies are neither sent nor stored.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    return m_network.get(request);
}

void StandardUpdater::beginCycle(bool userInitiated)
{
    // Set before anything else, since the later steps read it to choose between showing the window
    // and working silently.
    m_userInitiated = userInitiated;
    setPhase(Phase::checking);
    const QUrl feed(m_delegate.feedURLString(), QUrl::StrictMode);
    qCInfo(lcUpdater, "checking %s for updates", qUtf8Printable(feed.toString(QUrl::RemoveUserInfo)));
    m_reply = get(feed);
    // Stops a feed that grows past the limit while it arrives. The abort emits `finished`, and
    // with `m_reply` still set the cycle ends in `feedArrived` as an unreadable feed.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > Appcast::maxFeedSize && m_reply)
            m_reply->abort();
    });
    // The reply is captured by value so that it is deleted even when `m_reply` has been cleared or
    // already points to a newer request.
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] {
        reply->deleteLater();
        // A reply given up by abort() or a cancel has been dealt with already.
        if (reply == m_reply)
            feedArrived();
    });
}

void StandardUpdater::feedArrived()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (m_phase != Phase::checking)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        abort(UpdaterError::feedUnreadable,
              reply->error() != QNetworkReply::NoError
                  ? QStringLiteral("the update feed could not be fetched: %1").arg(reply->errorString())
                  : QStringLiteral("the update feed answered with status %1").arg(status));
        return;
    }
    // Reads at most one byte over the limit, which bounds the memory used and still tells an
    // overlong feed from one of exactly the allowed size.
    const auto items = Appcast::parse(reply->read(Appcast::maxFeedSize + 1), reply->url());
    if (!items) {
        abort(UpdaterError::feedUnreadable, items.error());
        return;
    }
    const auto update = Appcast::newestUpdate(*items, m_settings.runningBuild);
    if (!update) {
        qCInfo(lcUpdater, "no update: build %lld is the newest", m_settings.runningBuild);
        m_delegate.didNotFindUpdate();
        // Both branches return to idle and set the timer; they differ in what the delegate hears,
        // an abort with `noUpdate` or a cycle finished without error.
        if (m_userInitiated) {
            if (m_window)
                m_window->showUpToDate(m_settings.runningVersion);
            abort(UpdaterError::noUpdate, QStringLiteral("no update"));
        } else {
            finish();
        }
        return;
    }
    m_item = *update;
    qCInfo(lcUpdater, "found %s (build %lld)", qUtf8Printable(m_item.displayVersionString),
           m_item.buildNumber);
    m_delegate.didFindValidUpdate(m_item);
    // The delegate's callback may have ended the cycle, so the phase is tested again before going
    // on.
    if (m_phase != Phase::checking)
        return;
    if (m_userInitiated && m_window) {
        setPhase(Phase::offering);
        m_window->showFound(m_item, m_settings.runningVersion);
        m_window->adjustSize();
    } else {
        download();
    }
}

void StandardUpdater::download()
{
    setPhase(Phase::downloading);
    // Removes the file of an earlier download while `m_download` still holds its name;
    // `setFileName` below replaces it.
    cleanUpDownload();
    QDir().mkpath(m_settings.cacheFolder);
    QFile::setPermissions(m_settings.cacheFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_download.setFileName(m_settings.cacheFolder +
                           QStringLiteral("/Tovrik-%1.archive").arg(m_item.buildNumber));
    if (!m_download.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        abort(UpdaterError::downloadFailed, QStringLiteral("cannot write %1").arg(m_download.fileName()));
        return;
    }
    m_received = 0;
    if (m_window && m_userInitiated)
        m_window->showDownloading(m_item, 0, m_item.length);
    m_reply = get(m_item.archiveURL);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (!m_reply)
            return;
        // Each chunk is counted before it is written, so the bytes that exceed the promised length
        // never reach the file.
        const QByteArray chunk = m_reply->readAll();
        m_received += chunk.size();
        // More than the feed promised is not the release: stop at once rather than fill the disk.
        if (m_received > m_item.length) {
            m_reply->abort();
            return;
        }
        m_download.write(chunk);
        if (m_window && m_userInitiated)
            m_window->showDownloading(m_item, m_received, m_item.length);
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] {
        reply->deleteLater();
        if (reply == m_reply)
            downloadFinished();
    });
}

void StandardUpdater::downloadFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (m_phase != Phase::downloading)
        return;
    // Bytes can still be buffered when `finished` arrives; they are counted and written under the
    // same length limit.
    if (reply->isReadable() && m_received <= m_item.length) {
        const QByteArray rest = reply->readAll();
        m_received += rest.size();
        if (m_received <= m_item.length)
            m_download.write(rest);
    }
    m_download.close();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With 1000 bytes promised, 600 received without an error is a wrong length, but 600 with a
    // network error is reported below as a failed download. 1001 is a wrong length even though
    // stopping the reply set an error.
    if (m_received != m_item.length &&
        (reply->error() == QNetworkReply::NoError || m_received > m_item.length)) {
        abort(UpdaterError::wrongLength,
              QStringLiteral("the update archive is %1 bytes, not the %2 the feed gives")
                  .arg(m_received)
                  .arg(m_item.length));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        abort(UpdaterError::downloadFailed,
              reply->error() != QNetworkReply::NoError
                  ? QStringLiteral("the update could not be downloaded: %1").arg(reply->errorString())
                  : QStringLiteral("the update download answered with status %1").arg(status));
        return;
    }
    prepare();
}

// Checks the finished file and turns it into a version folder. It runs in one go, and each failure
// removes what it unpacked before it aborts.
void StandardUpdater::prepare()
{
    if (!m_download.open(QIODevice::ReadOnly)) {
        abort(UpdaterError::downloadFailed, QStringLiteral("cannot read the downloaded update"));
        return;
    }
    const QByteArray bytes = m_download.readAll();
    m_download.close();
    // `m_received` counted what came from the network; this counts what is on the disk, so a write
    // that fell short shows up here.
    if (bytes.size() != m_item.length) {
        abort(UpdaterError::wrongLength,
              QStringLiteral("the update archive does not have the length the feed gives"));
        return;
    }
    // The signature covers the whole archive and is verified before any of it is unpacked.
    if (!UpdateSignature::verify(m_settings.publicKey, bytes, m_item.signature)) {
        abort(UpdaterError::badSignature, QStringLiteral("the update archive is not signed by Tovrik's key"));
        return;
    }
    if (m_window && m_userInitiated)
        m_window->showInstalling(m_item);

    const QString name = QString::number(m_item.buildNumber);
    // Unpacking goes to a staging folder first, `.staging-120` for build 120, so a half-unpacked
    // version never carries the name of a real one. Leftovers are deleted because the unpacker
    // expects an empty folder.
    const QString staging = m_settings.layout.versionFolder(QStringLiteral(".staging-") + name);
    QDir(staging).removeRecursively();
    const auto unpacked = SafeUnpack::unpack(m_download.fileName(), staging);
    if (!unpacked) {
        QDir(staging).removeRecursively();
        abort(UpdaterError::unpackRefused,
              QStringLiteral("the update archive was refused: %1").arg(unpacked.error()));
        return;
    }
    const QString executable = staging + u'/' + m_settings.running.relativeExecutable;
    // The new version must hold a program at the same relative path as the running one, since that
    // is the path `install` starts.
    if (!QFileInfo(executable).isExecutable()) {
        QDir(staging).removeRecursively();
        abort(UpdaterError::unpackRefused, QStringLiteral("the update archive holds no program at %1")
                                               .arg(m_settings.running.relativeExecutable));
        return;
    }
    const QString target = m_settings.layout.versionFolder(name);
    // The rename needs the name free, so an earlier folder of the same build goes first.
    QDir(target).removeRecursively();
    if (!QDir().rename(staging, target)) {
        QDir(staging).removeRecursively();
        abort(UpdaterError::installFailed, QStringLiteral("cannot put version %1 in place").arg(name));
        return;
    }
    // Only now can the archive be deleted, since the unpacker read it from the disk by name.
    cleanUpDownload();
    ready();
}

void StandardUpdater::ready()
{
    if (m_userInitiated) {
        // The person chose "Install and Relaunch".
        install(true);
        return;
    }
    // Set before the delegate is asked, so the callback works even if it is called from inside
    // `willInstallUpdateOnQuit`.
    setPhase(Phase::waiting);
    QPointer<StandardUpdater> self(this);
    // The callback may be kept for long: the guarded pointer makes it harmless once the updater is
    // gone, and the phase test makes a second call do nothing.
    const bool taken = m_delegate.willInstallUpdateOnQuit(m_item, [self] {
        if (self && self->m_phase == Phase::waiting)
            self->install(true);
    });
    // The answer changes only the log. The update stays waiting either way and is installed at the
    // quit if the callback has not run by then.
    if (!taken)
        qCInfo(lcUpdater, "%s will be installed when Tovrik quits",
               qUtf8Printable(m_item.displayVersionString));
}

void StandardUpdater::install(bool relaunch)
{
    setPhase(Phase::installing);
    m_delegate.willInstallUpdate(m_item);
    const QString name = QString::number(m_item.buildNumber);
    QString error;
    // If the switch fails, the new version's folder is deleted and the cycle aborts, before
    // anything is pruned.
    if (!m_settings.layout.switchCurrent(name, &error)) {
        QDir(m_settings.layout.versionFolder(name)).removeRecursively();
        abort(UpdaterError::installFailed, error);
        return;
    }
    // The running version stays for one rollback; older ones go.
    m_settings.layout.prune(name, m_settings.running.version);
    qCInfo(lcUpdater, "installed %s (build %s)", qUtf8Printable(m_item.displayVersionString),
           qUtf8Printable(name));
    if (!relaunch)
        return;
    // Starts the program from the new version's own folder, with this run's arguments less the
    // first, which is the program name.
    const QString program =
        m_settings.layout.versionFolder(name) + u'/' + m_settings.running.relativeExecutable;
    if (!QProcess::startDetached(program, QCoreApplication::arguments().mid(1)))
        qCWarning(lcUpdater, "cannot start %s; the new version runs at the next start",
                  qUtf8Printable(program));
    if (m_window)
        m_window->hide();
    QCoreApplication::quit();
}

// Ends a cycle early from whichever phase it is in. `noUpdate` and a cancel by the person also
// come through here, but neither is logged as a warning nor shown as an error.
void StandardUpdater::abort(int code, const QString &message)
{
    const bool userInitiated = m_userInitiated;
    if (code != UpdaterError::noUpdate && code != UpdaterError::cancelledByUser)
        qCWarning(lcUpdater, "update cycle aborted: %s", qUtf8Printable(message));
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Cleared before the reply is aborted: `finished` fires inside `abort()`, and its handler
        // then sees a reply that is no longer current and only deletes it.
        m_reply = nullptr;
        reply->abort();
    }
    cleanUpDownload();
    setPhase(Phase::idle);
    if (m_window && userInitiated && code != UpdaterError::noUpdate && code != UpdaterError::cancelledByUser)
        m_window->showError(message);
    m_delegate.didAbortWithError(
        UpdaterError{QString::fromLatin1(UpdaterError::frameworkDomain), code, message});
    scheduleNext(checkInterval);
}

void StandardUpdater::finish()
{
    cleanUpDownload();
    setPhase(Phase::idle);
    m_delegate.didFinishUpdateCycle(std::nullopt);
    scheduleNext(checkInterval);
}

// Can be called repeatedly and before any download: the name is empty until the first one, and
// removing a file already gone does no harm.
void StandardUpdater::cleanUpDownload()
{
    if (m_download.isOpen())
        m_download.close();
    if (!m_download.fileName().isEmpty())
        QFile::remove(m_download.fileName());
}
