#pragma once

#include "Tovrik/desktop/KeyTap.h"
#include "TovrikCore/gesture/TriggerGestureDetector.h"
#include "TovrikCore/runtime/CancelToken.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class Scheduler;

// Watches the user's keys, clicks and scrolls through the key tap, notes the time of every key
// down, feeds the Shift gesture detector and drives its hold deadlines with a one-shot timer. It
// reports a Shift key going down (`onTriggerDown`) and every recognised gesture (`onGesture`). It
// only listens: no event is changed, delayed or swallowed. Main thread only.
class KeyboardMonitor final : public QObject
{
public:
    // Types the platform reports when it switched the tap off (the tap's own numbering); they
    // carry no input.
    static constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
    static constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;

    KeyboardMonitor(KeyTap &tap, Scheduler &scheduler);
    // Stops the tap, so no event can reach a monitor that is gone, and drops the pending deadline.
    ~KeyboardMonitor() override;

    std::function<void(const TriggerGestureDetector::Gesture &)> onGesture;
    std::function<void()> onTriggerDown;
    // The current time for deadlines, in seconds of the monotonic clock; replaceable.
    std::function<double()> clock;

    // The detector's state, for those who follow a press (the tour's Show Me player).
    const TriggerGestureDetector &detector() const { return m_detector; }

    // Time of the most recent key down (seconds, monotonic); 0 before the first.
    double lastKeyDown() const { return m_lastKeyDown; }

    // Starts the tap; true when it runs after the call. Calling it again once running does nothing.
    bool start();
    bool isStarted() const { return m_tap.isRunning(); }

    // One tapped event: its type, key code, flags and time (seconds, monotonic).
    void handle(std::uint32_t type, std::int64_t keyCode, std::uint64_t flags, double at);
    // One input that did not come through the tap (the tour window's own events, Show Me's
    // scripted keys, the end of a press whose release goes elsewhere): the detector decides, a
    // gesture goes to `onGesture` and is returned, and the deadline timer follows the new state.
    std::optional<TriggerGestureDetector::Gesture> feed(const TriggerGestureDetector::Input &input,
                                                        double at);
    // When the detector's next hold deadline falls; none without a press in progress.
    std::optional<double> nextDeadline() const;
    // (Re)arms the deadline timer: after `delay` seconds when given (0 means the next pass of the
    // event loop), else at the detector's next deadline; no timer when there is no press in
    // progress or it has expired.
    void scheduleTick(std::optional<double> delay = std::nullopt);
    // The deadline timer's action.
    void tick();

    bool isTickPending() const { return m_tickPending; }

private:
    void report(const std::optional<TriggerGestureDetector::Gesture> &gesture);

    TriggerGestureDetector m_detector;
    KeyTap &m_tap;
    Scheduler &m_scheduler;
    double m_lastKeyDown = 0;
    CancelToken m_tickToken;
    bool m_tickPending = false;
};
