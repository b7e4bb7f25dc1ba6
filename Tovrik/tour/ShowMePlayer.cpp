/*
 * Plays a scripted double tap or hold of a Shift key into the KeyboardMonitor as if the user had
 * pressed it. play() cancels an earlier script and starts run(), and playScript() feeds each key
 * change with a time from a virtual clock, handling the listener's hold deadlines on that same
 * clock. now() gives the virtual time while a script runs and the scheduler's uptime otherwise.
 * Waits and callbacks may see this object destroyed, which is why the coroutines keep a QPointer
 * to it.
 */
#include "Tovrik/tour/ShowMePlayer.h"

#include "Tovrik/pipeline/KeyboardMonitor.h"
#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QPointer>

#include <algorithm>

ShowMePlayer::ShowMePlayer(KeyboardMonitor &listener, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_listener(listener), m_scheduler(scheduler)
{
}

double ShowMePlayer::now() const
{
    return m_scriptTime ? *m_scriptTime : m_scheduler.clock().uptime();
}

void ShowMePlayer::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit playingChanged();
}

QList<ShowMePlayer::ScriptStep> ShowMePlayer::script(TriggerSide side, DemoCoach::Kind kind)
{
    const std::int64_t key = ShiftKey::keyCode(side);
    const std::uint64_t down = ShiftKey::flags(side);
    const std::uint64_t up = ShiftKey::nonCoalesced;
    // Delays count from the step before: this double tap goes down at 0, up at 0.11, down at 0.23
    // and up at 0.34 seconds.
    if (kind == DemoCoach::Kind::doubleTap)
        return {{key, down, 0}, {key, up, 0.11}, {key, down, 0.12}, {key, up, 0.11}};
    return {{key, down, 0}, {key, up, 0.75}};
}

void ShowMePlayer::play(TriggerSide side, DemoCoach::Kind kind)
{
    setPlaying(true);
    // A pick still pending from an earlier call is kept, not replaced.
    if (kind == DemoCoach::Kind::hold && !m_autoPick)
        m_autoPick = AutoPick{showMePickAfter, std::nullopt};
    if (m_playTask)
        m_playTask->cancel();
    m_playTask = CancelToken();
    run(script(side, kind), *m_playTask);
}

void ShowMePlayer::stop()
{
    if (m_playTask)
        m_playTask->cancel();
    m_playTask.reset();
    setPlaying(false);
    m_autoPick.reset();
}

QCoro::Task<> ShowMePlayer::run(QList<ScriptStep> steps, CancelToken token)
{
    QPointer<ShowMePlayer> self(this);
    co_await playScript(std::move(steps), token);
    // A cancelled script leaves the playing state alone: play() may already have set it for the
    // next script, and stop() clears it itself.
    if (self && !token.isCancelled())
        setPlaying(false);
}

QCoro::Task<> ShowMePlayer::advanceClock(double &current, double to, const CancelToken &token)
{
    QPointer<ShowMePlayer> self(this);
    if (to > current)
        co_await m_scheduler.sleep(to - current, token);
    if (!self)
        co_return;
    // The time is set to the exact target, not to the clock, so a sleep that runs long does not
    // distort the intervals the listener sees. The reference is playScript()'s own time, kept in
    // step with m_scriptTime.
    current = to;
    m_scriptTime = to;
}

void ShowMePlayer::feed(std::int64_t keyCode, std::uint64_t flags, double at)
{
    using Input = TriggerGestureDetector::Input;
    m_listener.feed(Input(Input::EventKind::flagsChanged, keyCode, flags), at);
}

QCoro::Task<> ShowMePlayer::playScript(QList<ScriptStep> steps, CancelToken token)
{
    QPointer<ShowMePlayer> self(this);
    const std::int64_t id = ++m_scriptID;
    // Virtual time never starts before the last script's end plus the gap. With uptime 50.0 and an
    // end of 50.2, the new script starts at 50.2 plus the gap, so its first press is not taken for
    // part of the old gesture.
    double current = std::max(m_scheduler.clock().uptime(), m_scriptEnd + scriptGap);
    m_scriptTime = current;
    double stepTime = current;
    // The Shift keys this script holds down right now.
    QSet<std::int64_t> held;

    for (const ScriptStep &step : steps) {
        stepTime += step.delay;
        // The listener's hold timer, run on the virtual clock at each deadline the step passes.
        for (;;) {
            const std::optional<double> deadline = m_listener.nextDeadline();
            // Deadlines up to and including the step's time go first. If a hold is due 0.5 after
            // the press, the listener handles it before the release at 0.75 is fed.
            if (!deadline || *deadline > stepTime)
                break;
            co_await advanceClock(current, *deadline, token);
            if (!self)
                co_return;
            // This leaves only the deadline loop; the check after it ends the script.
            if (token.isCancelled())
                break;
            m_listener.scheduleTick(0.0);
            const TriggerGestureDetector &d = m_listener.detector();
            const bool wasArmed = d.isArmed();
            // Waits until the tick has had its effect: the press is gone or expired, or the armed
            // state has changed. Going on earlier would find the same deadline again.
            while (d.press() && !d.isExpired() && d.isArmed() == wasArmed && !token.isCancelled()) {
                co_await m_scheduler.sleep(tickPoll, token);
                if (!self)
                    co_return;
            }
        }
        if (token.isCancelled())
            break;
        co_await advanceClock(current, stepTime, token);
        if (!self)
            co_return;
        if (token.isCancelled())
            break;

        for (TriggerSide side : {TriggerSide::left, TriggerSide::right}) {
            if (step.keyCode != ShiftKey::keyCode(side))
                continue;
            // Press and release arrive as the same kind of event; the side's device bit in the
            // flags tells them apart.
            if (step.flags & ShiftKey::deviceBit(side))
                held.insert(step.keyCode);
            else
                held.remove(step.keyCode);
        }
        if (onStep)
            onStep(TourInput{TourInput::Kind::flagsChanged, step.keyCode, step.flags, stepTime, false});
        feed(step.keyCode, step.flags, stepTime);
        // The listener may act on the key at once, and that can end this object.
        if (!self)
            co_return;
    }

    // A script stopped between a key's down and up must not leave that key held: the drawing lets
    // it go and the listener forgets the press (an armed hold reports disarmed, which hides the
    // ready chip).
    if (!held.isEmpty()) {
        if (onRelease)
            onRelease(held);
        m_listener.feed(TriggerGestureDetector::Input::interrupt(), current);
        if (!self)
            co_return;
    }
    // The later time is kept, so a cancelled script that finishes after a newer one cannot move
    // the end back.
    m_scriptEnd = std::max(m_scriptEnd, current);
    // Only the latest script may hand now() back to the real clock and report the end; an older
    // one finishing late has a smaller number.
    if (m_scriptID == id) {
        m_scriptTime.reset();
        if (onEnded)
            onEnded();
    }
}
