#pragma once

#include "Tovrik/tour/TourKeys.h"
#include "TovrikCore/runtime/CancelToken.h"
#include "TovrikCore/tour/DemoCoach.h"
#include "TovrikCore/tour/WelcomeScreen.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class Scheduler;

// The tour's coaching: the coach of the current practice step, the one-shot timer that asks it for
// the late hint of a lone tap, and the hint line with its time-out. It says what went wrong; the
// tour decides whether a hint may show now (a late hint while nothing waits for a gesture, or
// while Show Me plays, is dropped there). Main thread only.
class TourCoach final : public QObject
{
    Q_OBJECT
public:
    // Seconds a hint stays on the hint line.
    static constexpr double hintDuration = 5.0;

    // `now`: the tour's time, the virtual clock of a playing script or else the scheduler's.
    TourCoach(Scheduler &scheduler, std::function<double()> now, QObject *parent = nullptr);

    // A fresh coach for a practice step's gesture, none off the practice steps; the hint line is
    // cleared.
    void startStep(std::optional<WelcomeScreen::StepGesture> gesture);
    // One event of the tour window: the coach's hint for it, if any. Keys that move the focus and
    // modifier keys other than Shift only end an attempt: the user walks the window or reaches
    // for a shortcut, and neither is typing or clicking. The late-hint timer follows.
    std::optional<DemoCoach::Hint> handle(const TourInput &input);
    // Forgets the press and the lone tap (the window lost the keyboard, Show Me starts).
    void forgetAttempt();
    // (Re)arms the late-hint timer at the coach's pending deadline, on the tour's time.
    void reschedule();

    // Shows a hint on the hint line for `hintDuration`, also when it shows already (the time-out
    // starts again and it is announced again).
    void showHint(const DemoCoach::Hint &hint);
    void clearHint();

    const std::optional<DemoCoach::Hint> &hint() const { return m_hint; }
    const std::optional<DemoCoach> &coach() const { return m_coach; }
    bool isTimerPending() const { return m_timer.has_value(); }

signals:
    void hintChanged();
    // Every showing of a hint, for the announcement.
    void hintShown(const DemoCoach::Hint &hint);
    // The timer found a lone tap's late hint.
    void lateHint(const DemoCoach::Hint &hint);

private:
    void setHint(const std::optional<DemoCoach::Hint> &hint);
    QCoro::Task<> runTimer(double delay, CancelToken token);
    QCoro::Task<> runHintTimeout(DemoCoach::Hint hint, CancelToken token);

    Scheduler &m_scheduler;
    std::function<double()> m_now;
    std::optional<DemoCoach> m_coach;
    std::optional<CancelToken> m_timer;
    std::optional<DemoCoach::Hint> m_hint;
    std::optional<CancelToken> m_hintTimeout;
};
