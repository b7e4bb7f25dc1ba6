#pragma once

#include "TovrikCore/runtime/Wakeup.h"

#include <QObject>

#include <QCoroTask>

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
// touch the object again.
template<typename T, typename Signal> QCoro::Task<bool> nextSignal(T *object, Signal signal)
{
    if (!object)
        co_return false;
    auto wakeup = std::make_shared<Wakeup>();
    const std::weak_ptr<Wakeup> weak = wakeup;
    const QMetaObject::Connection came = QObject::connect(object, signal, [weak] {
        if (auto w = weak.lock(); w && w->decide(true))
            resumeFromEventLoop(weak);
    });
    const QMetaObject::Connection ended = QObject::connect(object, &QObject::destroyed, [weak] {
        if (auto w = weak.lock())
            w->abandon();
    });
    const bool outcome = co_await wakeup->wait();
    QObject::disconnect(came);
    QObject::disconnect(ended);
    co_return outcome;
}
