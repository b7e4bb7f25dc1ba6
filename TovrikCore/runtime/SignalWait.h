#pragma once

#include "TovrikCore/runtime/Wakeup.h"

#include <QObject>

#include <coroutine>
#include <memory>

// Resumes the coroutine waiting on `wakeup` from the event loop, once the current turn is over, so
// the code that decided the outcome (an emitting object, a timer, a canceller) finishes first. The
// wakeup is held weakly: whatever ends the wait for good in the meantime has resumed it already.
// Without an application there is no event loop to come back from: it resumes at once.
void resumeFromEventLoop(const std::weak_ptr<Wakeup> &wakeup);

// Waits for the next `signal` of `object`, resumed from the event loop: true when it came. False
// when the object was destroyed first, or before the resumption ran: the object's end resumes the
// waiter there and then, so no coroutine frame is left waiting on an object that is gone (a queued
// resumption, as QCoro's signal awaiter makes, dies with its object). On false the waiter must not
// touch the object again. Awaited directly (`co_await nextSignal(obj, &T::signal)`), no task of
// its own in between.
class SignalWait
{
public:
    template<typename T, typename Signal>
    SignalWait(T *object, Signal signal) : m_wakeup(std::make_shared<Wakeup>())
    {
        const std::weak_ptr<Wakeup> weak = m_wakeup;
        if (!object) {
            m_wakeup->decide(false);
            return;
        }
        m_came = QObject::connect(object, signal, [weak] {
            if (auto w = weak.lock(); w && w->decide(true))
                resumeFromEventLoop(weak);
        });
        m_ended = QObject::connect(object, &QObject::destroyed, [weak] {
            if (auto w = weak.lock())
                w->abandon();
        });
    }
    SignalWait(SignalWait &&) = default;
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;
    ~SignalWait()
    {
        QObject::disconnect(m_came);
        QObject::disconnect(m_ended);
    }

    bool await_ready() const noexcept { return m_wakeup->decided(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { m_awaiter.await_suspend(handle); }
    bool await_resume() const noexcept { return m_awaiter.await_resume(); }

private:
    std::shared_ptr<Wakeup> m_wakeup;
    Wakeup::Awaiter m_awaiter{m_wakeup};
    QMetaObject::Connection m_came;
    QMetaObject::Connection m_ended;
};

template<typename T, typename Signal> SignalWait nextSignal(T *object, Signal signal)
{
    return SignalWait(object, signal);
}
