#include "Tovrik/desktop/x11/DisplayLoss.h"

#include <QCoreApplication>
#include <QLatin1StringView>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xlib.h>

namespace DisplayLoss {

namespace {

constexpr const char *lostLine = "the X display went away";
constexpr const char *category = "app.tovrik.Tovrik.x11";

// Never freed: a connection may break while the static destructors run (one of them closes a
// connection), after a static list would have gone.
struct Watched
{
    std::mutex mutex;
    struct Entry
    {
        Display *display;
        bool lost;
    };
    std::vector<Entry> entries;
};
Watched &watched()
{
    static auto *list = new Watched;
    return *list;
}

std::atomic<bool> gone{false};
std::atomic<bool> ending{false};
std::atomic<QtMessageHandler> previousHandler{nullptr};
const char *programName = nullptr;
// Another thread's loss wakes the main thread through it; made once, never closed.
int wake[2] = {-1, -1};

bool onMainThread()
{
    return ::gettid() == ::getpid();
}

// Marks the connection lost; whether it is one of ours.
bool noteLoss(Display *display)
{
    gone.store(true);
    Watched &list = watched();
    std::lock_guard lock(list.mutex);
    for (auto &entry : list.entries) {
        if (entry.display == display) {
            entry.lost = true;
            return true;
        }
    }
    return false;
}

void askMainThread()
{
    if (wake[1] < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wake[1], &byte, 1);
}

// Xlib's I/O error handler, for every connection of the process, on the thread that met the loss.
int onIOError(Display *display)
{
    const bool ours = noteLoss(display);
    if (onMainThread())
        endProcess();
    askMainThread();
#ifdef TOVRIK_HAVE_XSETIOERROREXITHANDLER
    // Xlib goes on to the connection's exit handler, ours, which returns into the caller.
    if (ours)
        return 0;
#else
    Q_UNUSED(ours);
#endif
    // Returning would let Xlib end the process from this thread: it waits for the main thread.
    for (;;)
        ::pause();
}

#ifdef TOVRIK_HAVE_XSETIOERROREXITHANDLER
// Called after the handler above for a connection of ours. Xlib holds the display's user lock for
// exit handlers that end the process; one that returns gives it back, or closing the connection
// later, from another thread, would wait for it forever.
void onIOErrorExit(Display *display, void *)
{
    XUnlockDisplay(display);
}
#endif

// Qt's xcb plugin reports its broken connection as a warning, then calls exit(1): the report is
// the last moment the program has.
void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1StringView("The X11 connection broke"))) {
        gone.store(true);
        endProcess();
    }
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
}

void logLoss()
{
    if (programName) {
        std::fprintf(stderr, "%s: %s\n", programName, lostLine);
        return;
    }
    // Straight to the handler Qt's logging would use: this may run inside a Qt message's handling.
    if (const QtMessageHandler previous = previousHandler.load()) {
        const QMessageLogContext context(nullptr, 0, nullptr, category);
        previous(QtWarningMsg, context, QString::fromLatin1(lostLine));
        return;
    }
    std::fprintf(stderr, "%s: %s\n", category, lostLine);
}

} // namespace

void install(const char *program)
{
    programName = program;
    XSetIOErrorHandler(onIOError);
    const QtMessageHandler previous = qInstallMessageHandler(onQtMessage);
    if (previous != onQtMessage)
        previousHandler.store(previous);
    if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        wake[0] = wake[1] = -1;
    static auto *notifier = new QPointer<QSocketNotifier>;
    if (wake[0] >= 0 && QCoreApplication::instance() && !*notifier) {
        *notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier->data(), &QSocketNotifier::activated, [] { endProcess(); });
    }
}

void watch(Display *display)
{
    if (!display)
        return;
    XSetIOErrorHandler(onIOError);
#ifdef TOVRIK_HAVE_XSETIOERROREXITHANDLER
    XSetIOErrorExitHandler(display, onIOErrorExit, nullptr);
#endif
    Watched &list = watched();
    std::lock_guard lock(list.mutex);
    list.entries.push_back({display, false});
}

void forget(Display *display)
{
    Watched &list = watched();
    std::lock_guard lock(list.mutex);
    list.entries.erase(
        std::remove_if(list.entries.begin(), list.entries.end(),
                       [display](const Watched::Entry &entry) { return entry.display == display; }),
        list.entries.end());
}

bool isLost(Display *display)
{
    if (!gone.load())
        return false;
    Watched &list = watched();
    std::lock_guard lock(list.mutex);
    return std::any_of(list.entries.begin(), list.entries.end(), [display](const Watched::Entry &entry) {
        return entry.display == display && entry.lost;
    });
}

void endIfGone()
{
    if (gone.load())
        endProcess();
}

void endProcess()
{
    // One end: whoever comes second waits for it.
    if (ending.exchange(true)) {
        for (;;)
            ::pause();
    }
    logLoss();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(1);
}

} // namespace DisplayLoss
