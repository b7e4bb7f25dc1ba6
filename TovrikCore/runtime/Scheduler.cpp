#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/runtime/SignalWait.h"
#include "TovrikCore/runtime/Wakeup.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

namespace {

class SystemScheduler final : public Scheduler
{
public:
    const Clock &clock() const override { return Clock::system(); }

    QCoro::Task<bool> sleep(double seconds, CancelToken token) override
    {
        // Without a running application nothing would ever wake the sleeper.
        if (token.isCancelled() || !QCoreApplication::instance() || QCoreApplication::closingDown() ||
            m_pending.isEnding())
            co_return false;
        endWithTheApplication();
        auto wakeup = m_pending.add();
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [weak = std::weak_ptr(wakeup)] {
            if (auto w = weak.lock(); w && w->decide(true))
                resumeFromEventLoop(weak);
        });
        auto registration = token.onCancel([weak = std::weak_ptr(wakeup)] {
            if (auto w = weak.lock(); w && w->decide(false))
                resumeFromEventLoop(weak);
        });
        timer.start(std::max(0, int(std::lround(seconds * 1000.0))));
        co_return co_await wakeup->wait();
    }

private:
    // The application's end resumes every sleep still pending, with false: the event loop that
    // would have resumed them is gone, and their frames would be left suspended for good.
    void endWithTheApplication()
    {
        if (m_endsWithApplication)
            return;
        m_endsWithApplication = true;
        qAddPostRoutine([] { static_cast<SystemScheduler &>(Scheduler::system()).end(); });
    }

    void end()
    {
        m_endsWithApplication = false;
        m_pending.endAll();
    }

    PendingSleeps m_pending;
    bool m_endsWithApplication = false;
};

} // namespace

Scheduler &Scheduler::system()
{
    static SystemScheduler scheduler;
    return scheduler;
}
