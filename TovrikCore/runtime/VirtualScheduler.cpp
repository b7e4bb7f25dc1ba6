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

VirtualScheduler::VirtualScheduler(double start) : m_now(start) {}

VirtualScheduler::~VirtualScheduler() = default;

QCoro::Task<bool> VirtualScheduler::sleep(double seconds, CancelToken token)
{
    if (token.isCancelled())
        co_return false;
    auto wakeup = std::make_shared<Wakeup>([](std::coroutine_handle<> h) { h.resume(); });
    // Like a real clock, virtual time has a resolution: a positive sleep shorter than it still
    // moves time on, so a loop that sleeps "the rest of the interval" cannot spin on a rounding
    // error. A zero sleep only waits for the next pass.
    const Key key{seconds > 0 ? m_now + std::max(resolution, seconds) : m_now, m_order++};
    m_sleepers.emplace(key, wakeup);
    auto registration = token.onCancel([this, key, weak = std::weak_ptr(wakeup)] {
        m_sleepers.erase(key);
        // Decided at once, resumed from the event loop: the canceller is not re-entered.
        if (auto w = weak.lock())
            w->fireWith(false, [](std::coroutine_handle<> h) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
            });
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
        node.mapped()->fire(true);
        settle();
    }
    m_now = target;
    settle();
}
