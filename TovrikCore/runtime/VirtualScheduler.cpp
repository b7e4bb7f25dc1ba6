#include "TovrikCore/runtime/VirtualScheduler.h"
#include "TovrikCore/runtime/Wakeup.h"

#include <QCoreApplication>

namespace {

void settle()
{
    // Let queued work (signals, resumptions) run before the next sleeper wakes.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

VirtualScheduler::VirtualScheduler(double start) : m_now(start), m_pending(std::make_unique<PendingSleeps>())
{
}

VirtualScheduler::~VirtualScheduler()
{
    // Virtual time ends with the scheduler: every sleeper still waiting, or cancelled but not yet
    // resumed, is resumed now with false, so no coroutine frame outlives it.
    m_sleepers.clear();
    m_pending->endAll();
}

QCoro::Task<bool> VirtualScheduler::sleep(double seconds, CancelToken token)
{
    if (token.isCancelled() || m_pending->isEnding())
        co_return false;
    auto wakeup = m_pending->add();
    // Like a real clock, virtual time has a resolution: a positive sleep shorter than it still
    // moves time on, so a loop that sleeps "the rest of the interval" cannot spin on a rounding
    // error. A zero sleep only waits for the next pass.
    const Key key{seconds > 0 ? m_now + std::max(resolution, seconds) : m_now, m_order++};
    m_sleepers.emplace(key, wakeup);
    auto registration = token.onCancel([this, key, weak = std::weak_ptr(wakeup)] {
        m_sleepers.erase(key);
        // Decided at once, resumed from the event loop: the canceller is not re-entered.
        if (auto w = weak.lock(); w && w->decide(false))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (auto w = weak.lock())
                        w->resumeNow();
                },
                Qt::QueuedConnection);
    });
    co_return co_await wakeup->wait();
}

void VirtualScheduler::advance(double seconds)
{
    const double target = m_now + seconds;
    settle();
    while (!m_sleepers.empty() && m_sleepers.begin()->first.deadline <= target) {
        auto node = m_sleepers.extract(m_sleepers.begin());
        m_now = std::max(m_now, node.key().deadline);
        if (node.mapped()->decide(true))
            node.mapped()->resumeNow();
        settle();
    }
    m_now = target;
    settle();
}
