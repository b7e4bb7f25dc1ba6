#include "Tovrik/pipeline/SerialLane.h"

#include <QCoreApplication>

void SerialLane::release(State &state)
{
    if (state.waiting.empty()) {
        state.running = false;
        return;
    }
    // The lane goes straight to the next caller, so no newcomer can slip in between; the caller
    // resumes from the event loop, not inside the body that is just ending.
    const std::coroutine_handle<> next = state.waiting.front();
    state.waiting.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
