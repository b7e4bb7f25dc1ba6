#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held. The time
// is a ceiling for a broken run, never a measure of speed.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for a stretch of real time: the gaps between a gesture's presses, an
// animation played out before a picture is taken.
inline void runEventLoopFor(double seconds)
{
    waitUntil([] { return false; }, int(seconds * 1000));
}
