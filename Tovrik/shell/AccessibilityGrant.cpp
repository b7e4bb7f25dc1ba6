/*
 * Tracks whether the desktop grants access and gets the key tap running. startKeyTap() tries at
 * once if told to; failing that, it leaves a coroutine polling until the permission is there and
 * the tap starts. The flag's observers hear of changes through setHasAccessibility().
 */
#include "Tovrik/shell/AccessibilityGrant.h"

#include "TovrikCore/runtime/FireAndForget.h"
#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/runtime/StageTrace.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcKeyTap, "app.tovrik.Tovrik.keytap")

namespace {

void tapStarted()
{
    qCInfo(lcKeyTap) << "key tap started";
    StageTrace::mark("key tap running");
}

} // namespace

AccessibilityGrant::AccessibilityGrant(bool granted, QObject *parent) : QObject(parent), m_granted(granted) {}

AccessibilityGrant::~AccessibilityGrant()
{
    // Ended before the cancel, so a poll that still resumes finds the object gone and returns
    // without touching its members.
    m_liveness.end();
    // Wakes the poll's sleep, so its frame ends now rather than with the scheduler.
    m_pollEnded.cancel();
}

void AccessibilityGrant::setHasAccessibility(bool granted)
{
    if (granted == m_granted)
        return;
    m_granted = granted;
    emit hasAccessibilityChanged(granted);
}

void AccessibilityGrant::startKeyTap(KeyTap tap, Scheduler &scheduler, bool startNow, bool askFirst)
{
    // Kept in a member because the poll calls these functions after this method has returned.
    m_tap = std::move(tap);
    const bool started = startNow && m_tap.start();
    if (started)
        tapStarted();
    // A second, fresh answer: the desktop may have changed its mind since the launch asked.
    setHasAccessibility(m_tap.isTrusted());
    if (started)
        return;
    if (askFirst)
        m_tap.ask();
    m_waiting = true;
    qCInfo(lcKeyTap) << "waiting for the desktop to allow the key tap";
    // The coroutine keeps a plain pointer to the scheduler, which must outlive the wait.
    fireAndForget(this, &AccessibilityGrant::pollForKeyTap, &scheduler, m_pollEnded);
}

QCoro::Task<> AccessibilityGrant::pollForKeyTap(Scheduler *scheduler, CancelToken ended)
{
    const Liveness::Watch alive = m_liveness.watch();
    while (co_await scheduler->sleep(pollInterval, ended)) {
        if (!alive)
            co_return;
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        // A permitted tap that fails to start is tried again at the next round. Permission given
        // 2.5 seconds into the wait is noticed at about 3.
        if (m_tap.isTrusted() && m_tap.start()) {
            setHasAccessibility(true);
            m_waiting = false;
            tapStarted();
            co_return;
        }
    }
}
