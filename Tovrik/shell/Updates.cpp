/*
 * Links an update framework to the program. The framework calls into the feed, which turns each
 * callback into a metrics outcome, a ready update or the end of a cycle, and passes it on through
 * closures that the owner installs before it starts the updater. A downloaded update arrives as an
 * install closure; while that is held, a timer and the away notifications keep asking whether the
 * moment will do. The end of a cycle or an error drops the closure and stops the asking. A request
 * from the menu runs the closure without that test.
 */
#include "Tovrik/shell/Updates.h"

#include "Tovrik/desktop/IdleTime.h"
#include "TovrikCore/metrics/ClientMetrics.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QWidget>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcUpdates, "app.tovrik.Tovrik.updates")

using Action = ClientMetricEvent::UpdaterAction;
using Outcome = ClientMetricEvent::UpdaterOutcome;

namespace {

// Passes when there is no application object yet. Q_ASSERT is compiled out under QT_NO_DEBUG, so
// there the thread is not checked at all.
void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

// The feed

QString Updates::Feed::feedURLString()
{
    assertMainThread();
    return url;
}

void Updates::Feed::event(Action action, Outcome outcome)
{
    if (onEvent)
        onEvent(action, outcome);
}

void Updates::Feed::didFindValidUpdate(const UpdateItem &)
{
    assertMainThread();
    event(Action::check, Outcome::available);
}

void Updates::Feed::didNotFindUpdate()
{
    assertMainThread();
    event(Action::check, Outcome::upToDate);
}

bool Updates::Feed::willInstallUpdateOnQuit(const UpdateItem &item, std::function<void()> installNow)
{
    assertMainThread();
    // With no owner attached nobody would ever run installNow, so the closure is declined and no
    // download is recorded.
    if (!onReady)
        return false;
    event(Action::check, Outcome::downloaded);
    onReady(item, std::move(installNow));
    return true;
}

void Updates::Feed::willInstallUpdate(const UpdateItem &)
{
    assertMainThread();
    event(Action::install, Outcome::installed);
}

void Updates::Feed::didFinishUpdateCycle(const std::optional<UpdaterError> &)
{
    assertMainThread();
    if (onCycleEnd)
        onCycleEnd();
}

void Updates::Feed::didAbortWithError(const UpdaterError &error)
{
    assertMainThread();
    // "No update" after a check the person asked for, and "cancelled by the user", are not failures.
    const bool quiet = error.domain == QLatin1String(UpdaterError::frameworkDomain) &&
                       (error.code == UpdaterError::noUpdate || error.code == UpdaterError::cancelledByUser);
    // Has to come before onCycleEnd: record() files the error under install only while
    // m_isUpdateReady is set, and stopWaiting clears that flag. With an update waiting this gives
    // install/error; the other way round it would give check/error.
    if (!quiet)
        event(Action::check, Outcome::error);
    // Runs for the quiet errors too, so an abort of either sort drops a waiting install closure.
    if (onCycleEnd)
        onCycleEnd();
}

// Updates

Updates::Updates(const InfoDictionary &info, Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    const std::optional<QString> url = Info::text(info, QStringLiteral("TovrikFeedURL"));
    if (!url || url->isEmpty() || !m_environment.makeUpdater)
        return;
    // Made before the updater, because the factory takes the feed by reference; dropped again when
    // the factory returns no updater.
    m_feed = std::make_unique<Feed>(*url);
    m_controller = m_environment.makeUpdater(*m_feed);
    if (!m_controller) {
        m_feed.reset();
        return;
    }
    m_isAvailable = true;

    QPointer<Updates> self(this);
    m_feed->onReady = [self](const UpdateItem &item, std::function<void()> install) {
        if (self)
            self->updateReady(item, std::move(install));
    };
    m_feed->onCycleEnd = [self] {
        if (self)
            self->stopWaiting();
    };
    m_feed->onEvent = [self](Action action, Outcome outcome) {
        if (self)
            self->record(action, outcome);
    };

    // Started only once the three closures are in place, so a callback made during the start is
    // not lost.
    m_controller->startUpdater();
    // The value now, then every change.
    m_observation = connect(m_controller.get(), &UpdaterController::canCheckForUpdatesChanged, this,
                            [this](bool canCheck) {
                                assertMainThread();
                                setUpdaterCanCheck(canCheck);
                            });
    // Read directly because a change signalled during startUpdater came before the connection. If
    // the signal brings the same value again, the setter ignores it.
    setUpdaterCanCheck(m_controller->canCheckForUpdates());
}

Updates::Updates(const InfoDictionary &info, QObject *parent) : Updates(info, Environment{}, parent) {}

Updates::~Updates()
{
    // The framework may still hold the feed; it must not call back into a half-destroyed owner.
    if (m_feed) {
        // The QPointer in the closures is no guard here: it turns null only in ~QObject, when the
        // members of this class are already gone.
        m_feed->onReady = nullptr;
        m_feed->onCycleEnd = nullptr;
        m_feed->onEvent = nullptr;
    }
    disconnect(m_observation);
    if (m_environment.away) {
        for (const auto token : m_awayObservers)
            m_environment.away->removeObserver(token);
    }
    // Ended here, while the feed it was built with still exists.
    m_controller.reset();
}

// Signals only a real change, and stores the value first, so a slot that reads the getter sees the
// new one. setIsUpdateReady keeps the same rule.
void Updates::setUpdaterCanCheck(bool value)
{
    if (value == m_updaterCanCheck)
        return;
    m_updaterCanCheck = value;
    emit updaterCanCheckChanged(value);
}

void Updates::setIsUpdateReady(bool value)
{
    if (value == m_isUpdateReady)
        return;
    m_isUpdateReady = value;
    emit isUpdateReadyChanged(value);
}

void Updates::record(Action action, Outcome outcome)
{
    // An error while an update waits belongs to its installation.
    if (action == Action::check && outcome == Outcome::error && m_isUpdateReady)
        action = Action::install;
    const ClientMetricEvent event = ClientMetricEvent::updater(action, outcome);
    if (metrics)
        metrics->record(event);
    else if (recordEvent)
        recordEvent(event);
}

// NaN stands for an unknown idle time. Ordered comparisons with NaN are false, so a test such as
// "idle >= limit" cannot pass on it.
double Updates::idleSeconds() const
{
    if (!m_environment.idleTime)
        return std::numeric_limits<double>::quiet_NaN();
    return m_environment.idleTime->secondsSinceInput().value_or(std::numeric_limits<double>::quiet_NaN());
}

void Updates::updateReady(const UpdateItem &item, std::function<void()> install)
{
    qCInfo(lcUpdates, "update %s ready, installing once the person is away",
           qUtf8Printable(item.displayVersionString));
    m_installNow = std::move(install);
    setIsUpdateReady(true);
    if (m_tick)
        return; // the wait is under way; only the install closure is new

    m_tick = std::make_unique<QTimer>();
    // The interval is in seconds and is multiplied before the cast, so a fraction survives: 0.5
    // would become 500 ms, not 0.
    m_tick->setInterval(std::chrono::milliseconds(qint64(UpdateInstallMoment::tickInterval * 1000)));
    QPointer<Updates> self(this);
    connect(m_tick.get(), &QTimer::timeout, this, [self] {
        assertMainThread();
        if (self)
            self->installIfAway(UpdateInstallMoment::tick(self->idleSeconds()));
    });
    m_tick->start();

    if (!m_environment.away)
        return;
    using Name = AwayNotifications::Name;
    for (const Name name :
         {Name::displaysSlept, Name::sessionResignedActive, Name::screenLocked, Name::screenSaverStarted}) {
        // The tokens are kept because stopWaiting and the destructor need them to remove these
        // observers.
        m_awayObservers.push_back(m_environment.away->addObserver(name, [self] {
            assertMainThread();
            if (self)
                self->installIfAway(UpdateInstallMoment::away());
        }));
    }
}

void Updates::stopWaiting()
{
    // Cleared before the ready signal goes out, so a slot that calls checkForUpdates in answer
    // starts a check instead of running the old closure.
    m_installNow = nullptr;
    setIsUpdateReady(false);
    if (m_tick) {
        m_tick->stop();
        m_tick.reset();
    }
    if (m_environment.away) {
        for (const auto token : m_awayObservers)
            m_environment.away->removeObserver(token);
    }
    m_awayObservers.clear();
}

// Asks about the job and the windows anew on each call. A refusal keeps the closure, so the next
// tick or away notification tries again.
void Updates::installIfAway(const UpdateInstallMoment &moment)
{
    if (!m_installNow)
        return;
    const bool busy = isBusy ? isBusy() : false;
    const bool windowOpen = hasOpenWindow();
    if (!moment.shouldInstall(busy, windowOpen))
        return;
    qCInfo(lcUpdates, "installing the update and relaunching");
    // Not cleared: the framework installs and relaunches, which ends this process. A copy, because
    // the install may end the cycle and clear the stored closure while it runs.
    const auto install = m_installNow;
    install();
}

bool Updates::hasOpenWindow() const
{
    return m_environment.hasOpenWindow ? m_environment.hasOpenWindow() : anyTitledWindowOpen();
}

bool Updates::anyTitledWindowOpen()
{
    // Widgets need a QApplication; under a plain QCoreApplication there can be none to count.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        // The whole type is compared because Qt::Popup, Qt::Tool and Qt::ToolTip also contain the
        // Qt::Window bit, and a test of that bit alone would count them.
        const Qt::WindowType type = window->windowType();
        // A decorated window or dialog has a title bar; the chip (a frameless tool window),
        // menus and tooltips have none.
        const bool titled = (type == Qt::Window || type == Qt::Dialog) &&
                            !window->windowFlags().testFlag(Qt::FramelessWindowHint);
        // Minimised counts; hidden (closed) does not, even when it was minimised before.
        const bool shown = window->isVisible() || (window->isMinimized() && !window->isHidden());
        if (titled && shown)
            return true;
    }
    return false;
}

void Updates::checkForUpdates()
{
    assertMainThread();
    if (m_installNow) {
        qCInfo(lcUpdates, "installing the update and relaunching, asked from the menu");
        const auto install = m_installNow;
        install();
        return;
    }
    if (m_controller)
        m_controller->checkForUpdates();
}
