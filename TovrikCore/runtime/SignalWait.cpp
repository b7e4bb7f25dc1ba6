/*
 * Posts the resumption to the application object's event queue, or resumes directly when there is
 * no application.
 */
#include "TovrikCore/runtime/SignalWait.h"

#include <QCoreApplication>

void resumeFromEventLoop(const std::weak_ptr<Wakeup> &wakeup)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        if (auto w = wakeup.lock())
            w->resumeNow();
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [wakeup] {
            // Locked only when the event runs, so a queued resumption does not prolong the wait.
            if (auto w = wakeup.lock())
                w->resumeNow();
        },
        Qt::QueuedConnection);
}
