#include "Tovrik/pipeline/SerialLane.h"

#include <QCoreApplication>

void SerialLane::release()
{
    if (m_waiting.empty()) {
        m_running = false;
        return;
    }
    // The lane goes straight to the next caller, so no newcomer can slip in between; the caller
    // resumes from the event loop, not inside the body that is just ending.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
