/*
 * Keeps the state of one job and ties its chip to the text it came from. While the follower runs,
 * a timer polls the text's position and moves the chip; `finish` ends that and shows the result,
 * while `close` cancels the work and releases the text. The destructor closes too, so a dropped
 * job still lets go.
 */
#include "Tovrik/pipeline/Job.h"

#include "Tovrik/desktop/ScreenLayout.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

Job::Job(std::shared_ptr<JobText> text, QString selection, std::shared_ptr<HUDController> hud,
         ClientMetricEvent::RewriteKind kind, double started, CancelToken work)
    : m_text(std::move(text)), m_selection(std::move(selection)), m_hud(std::move(hud)), m_kind(kind),
      m_started(started), m_work(std::move(work))
{
}

Job::~Job()
{
    close();
}

bool Job::markStopped()
{
    if (m_isStopped)
        return false;
    // Set before the cancel, so code that the cancel wakes already sees the job as stopped.
    m_isStopped = true;
    m_work.cancel();
    return true;
}

void Job::commit()
{
    m_isCommitted = true;
    // The callback is emptied before it runs, so a second commit, even from inside it, finds
    // nothing to call.
    if (auto callback = std::exchange(m_onCommit, nullptr))
        callback();
}

void Job::startFollowing(double interval)
{
    m_follower = std::make_unique<QTimer>();
    m_follower->setInterval(int(interval * 1000));
    QObject::connect(m_follower.get(), &QTimer::timeout, this, [self = QPointer<Job>(this)] {
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        if (self)
            self->follow();
    });
    m_follower->start();
}

void Job::stopFollowing()
{
    if (m_follower) {
        m_follower->stop();
        m_follower.reset();
    }
}

void Job::follow()
{
    const std::optional<QRectF> anchor = m_text->anchorFrame();
    if (anchor)
        m_hud->place(screenRect(*anchor));
    // The chip is told only of a change: once it is hidden, further ticks without an anchor do
    // nothing.
    if (anchor.has_value() != m_hud->model().isOnScreen())
        m_hud->setOnScreen(anchor.has_value());
}

void Job::finish(const HUDState &state)
{
    if (m_isStopped)
        return;
    stopFollowing();
    m_hud->clearStop();
    m_hud->setState(state);
    m_hud->announce(state);
    m_hud->hide(state.hideDelay().value_or(0));
}

void Job::close()
{
    stopFollowing();
    m_work.cancel();
    // Closing may happen repeatedly, explicitly and then in the destructor; the flag lets the text
    // be released once.
    if (!m_closed && m_text) {
        m_closed = true;
        m_text->release();
    }
}
