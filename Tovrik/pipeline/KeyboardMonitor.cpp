#include "Tovrik/pipeline/KeyboardMonitor.h"

#include "Tovrik/textaccess/RewriteLog.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QCoroTask>
#include <QPointer>
#include <QThread>

#include <cmath>

namespace {

// Events and deadlines are delivered from the main thread's event loop; anything else is a
// programming error that would race the detector, so it stops the program in every build.
void requireThreadOf(const QObject *object)
{
    if (QThread::currentThread() != object->thread())
        qFatal("KeyboardMonitor: called off its thread");
}

// Waits out one deadline and ticks the monitor, unless the wait was cancelled (a newer deadline
// replaced it) or the monitor is gone.
QCoro::Task<> runTick(QPointer<KeyboardMonitor> monitor, Scheduler &scheduler, double delay,
                      CancelToken token)
{
    const bool due = co_await scheduler.sleep(delay, token);
    if (!due || !monitor)
        co_return;
    requireThreadOf(monitor);
    monitor->tick();
}

} // namespace

KeyboardMonitor::KeyboardMonitor(KeyTap &tap, Scheduler &scheduler)
    : clock([&scheduler] { return scheduler.clock().uptime(); }), m_tap(tap), m_scheduler(scheduler)
{
}

KeyboardMonitor::~KeyboardMonitor()
{
    m_tap.stop();
    m_tickToken.cancel();
}

bool KeyboardMonitor::start()
{
    if (m_tap.isRunning())
        return true;
    QPointer<KeyboardMonitor> self(this);
    return m_tap.start([self](const TapEvent &event) {
        if (!self)
            return;
        requireThreadOf(self);
        self->handle(event.type, event.keyCode, event.flags, event.timestamp);
    });
}

void KeyboardMonitor::handle(std::uint32_t type, std::int64_t keyCode, std::uint64_t flags, double at)
{
    // Nothing to re-enable here: a tap that stops on its own is started again by the caller's
    // permission poll. These reach neither the detector nor the timer.
    if (type == tapDisabledByTimeout || type == tapDisabledByUserInput)
        return;
    if (type == TapEvent::keyDown)
        m_lastKeyDown = m_scheduler.clock().uptime();

    using Input = TriggerGestureDetector::Input;
    const Input input(type == TapEvent::flagsChanged ? Input::EventKind::flagsChanged
                                                     : Input::EventKind::other,
                      keyCode, flags);
    if (input.key() && input.key()->isDown && onTriggerDown)
        onTriggerDown();
    feed(input, at);
}

std::optional<TriggerGestureDetector::Gesture>
KeyboardMonitor::feed(const TriggerGestureDetector::Input &input, double at)
{
    const QPointer<KeyboardMonitor> self(this);
    const auto gesture = m_detector.handle(input, at);
    report(gesture);
    // The gesture's receiver may have dropped the monitor (the tour closed by its window).
    if (self)
        scheduleTick();
    return gesture;
}

std::optional<double> KeyboardMonitor::nextDeadline() const
{
    if (!m_detector.press() || m_detector.isExpired())
        return std::nullopt;
    return m_detector.press()->at +
           (m_detector.isArmed() ? m_detector.maxLongPress : m_detector.minLongPress);
}

void KeyboardMonitor::scheduleTick(std::optional<double> delay)
{
    m_tickToken.cancel();
    m_tickToken = CancelToken();
    m_tickPending = false;
    const std::optional<double> deadline = nextDeadline();
    if (!deadline)
        return;
    double seconds;
    if (delay) {
        seconds = *delay;
    } else {
        seconds = *deadline - clock();
        if (std::isnan(seconds) || seconds < 0)
            seconds = 0;
    }
    m_tickPending = true;
    runTick(QPointer<KeyboardMonitor>(this), m_scheduler, seconds, m_tickToken);
}

void KeyboardMonitor::tick()
{
    // A release that came before the deadline but is still unread (a busy program) decides first.
    const QPointer<KeyboardMonitor> self(this);
    m_tap.deliverPending();
    if (!self)
        return;
    m_tickPending = false;
    report(m_detector.tick(clock()));
    scheduleTick();
}

void KeyboardMonitor::report(const std::optional<TriggerGestureDetector::Gesture> &gesture)
{
    if (gesture) {
        static const char *const kinds[] = {"double tap", "hold armed", "hold released", "hold given up"};
        qCDebug(lcRewrite).nospace() << "gesture: " << kinds[int(gesture->kind)]
                                     << (gesture->side == TriggerSide::left    ? " left"
                                         : gesture->side == TriggerSide::right ? " right"
                                                                               : "");
    }
    if (gesture && onGesture)
        onGesture(*gesture);
}
