/*
 * Turns the tour window's inputs into coaching hints on the tour's own clock. Each input goes
 * through the step's coach, and the late-hint timer is then armed again from the coach's new
 * deadline. The hint line runs separately, with its own time-out. Both timers are coroutines
 * cancelled by a token, so a new one replaces the old one instead of running beside it.
 */
#include "Tovrik/tour/TourCoach.h"

#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QPointer>

#include <algorithm>

TourCoach::TourCoach(Scheduler &scheduler, std::function<double()> now, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_now(std::move(now))
{
}

void TourCoach::startStep(std::optional<WelcomeScreen::StepGesture> gesture)
{
    clearHint();
    m_coach.reset();
    if (gesture)
        m_coach = DemoCoach(gesture->side, gesture->kind);
    reschedule();
}

std::optional<DemoCoach::Hint> TourCoach::handle(const TourInput &input)
{
    // No coach exists off the practice steps, so input there gives no hint and leaves the timer
    // alone.
    if (!m_coach)
        return std::nullopt;
    const bool other = input.kind != TourInput::Kind::flagsChanged;
    const bool shift = input.keyCode == ShiftKey::leftKeyCode || input.keyCode == ShiftKey::rightKeyCode;
    std::optional<DemoCoach::Hint> hint;
    // Tab or a Control press resets the attempt, while a letter key or click reaches the coach as
    // other input.
    if (input.movesFocus || (!other && !shift))
        m_coach->reset();
    else
        hint = m_coach->handle(other, input.kind == TourInput::Kind::pointer ? 0 : input.keyCode, input.flags,
                               input.at);
    reschedule();
    return hint;
}

void TourCoach::forgetAttempt()
{
    if (m_coach)
        m_coach->reset();
    reschedule();
}

void TourCoach::reschedule()
{
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
    if (!m_coach)
        return;
    const auto deadline = m_coach->pendingDeadline();
    if (!deadline)
        return;
    m_timer = CancelToken();
    // A deadline already passed gives a zero delay: deadline 10.0 at time 10.2 sleeps 0, not -0.2.
    runTimer(std::max(0.0, *deadline - m_now()), *m_timer);
}

QCoro::Task<> TourCoach::runTimer(double delay, CancelToken token)
{
    // The object may be destroyed while the coroutine sleeps, so members are touched only after
    // this pointer is checked.
    QPointer<TourCoach> self(this);
    const bool due = co_await m_scheduler.sleep(delay, token);
    if (!due || !self)
        co_return;
    // Cleared before the signal, so a listener sees no pending timer and may arm a new one.
    m_timer.reset();
    if (!m_coach)
        co_return;
    if (const auto hint = m_coach->tick(m_now()))
        emit lateHint(*hint);
}

void TourCoach::setHint(const std::optional<DemoCoach::Hint> &hint)
{
    if (m_hint == hint)
        return;
    m_hint = hint;
    emit hintChanged();
}

void TourCoach::showHint(const DemoCoach::Hint &hint)
{
    setHint(hint);
    emit hintShown(hint);
    // The old time-out must go first: a hint shown at 0 s and again at 3 s stays until 8 s, not 5
    // s.
    if (m_hintTimeout)
        m_hintTimeout->cancel();
    m_hintTimeout = CancelToken();
    runHintTimeout(hint, *m_hintTimeout);
}

void TourCoach::clearHint()
{
    if (m_hintTimeout)
        m_hintTimeout->cancel();
    m_hintTimeout.reset();
    setHint(std::nullopt);
}

QCoro::Task<> TourCoach::runHintTimeout(DemoCoach::Hint hint, CancelToken token)
{
    QPointer<TourCoach> self(this);
    const bool due = co_await m_scheduler.sleep(hintDuration, token);
    if (!due || !self)
        co_return;
    // A newer hint keeps its own time-out.
    if (m_hint == hint)
        setHint(std::nullopt);
}
