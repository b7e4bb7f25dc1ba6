#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/runtime/Wakeup.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

// Resuming from the event loop rather than from inside a timer's or a token's callback keeps a
// resumed coroutine from destroying the object that is still emitting.
void resumeLater(std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

class SystemScheduler final : public Scheduler
{
public:
    const Clock &clock() const override { return Clock::system(); }

    QCoro::Task<bool> sleep(double seconds, CancelToken token) override
    {
        if (token.isCancelled())
            co_return false;
        auto wakeup = std::make_shared<Wakeup>(resumeLater);
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [weak = std::weak_ptr(wakeup)] {
            if (auto w = weak.lock())
                w->fire(true);
        });
        auto registration = token.onCancel([weak = std::weak_ptr(wakeup)] {
            if (auto w = weak.lock())
                w->fire(false);
        });
        timer.start(std::max(0, int(std::lround(seconds * 1000.0))));
        co_return co_await wakeup->wait();
    }
};

} // namespace

Scheduler &Scheduler::system()
{
    static SystemScheduler scheduler;
    return scheduler;
}
