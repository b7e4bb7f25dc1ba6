// The tour controller's practice side: what a recognised gesture does (the ready chip, a simulated
// run, a practice menu) and the Show Me player that performs a step's gesture on a virtual clock.

#include "Tovrik/tour/WelcomeWindowController.h"

#include "Tovrik/hud/HUDController.h"
#include "Tovrik/menus/ChoiceMenu.h"
#include "Tovrik/settings/KeyboardDrawing.h"
#include "Tovrik/shell/AppServices.h"
#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

using Gesture = TriggerGestureDetector::Gesture;

// Turns recognised gestures into practice results and plays the Show Me script. A gesture goes
// through the demo's state, whose outcome starts a simulated run, opens a menu or shows a hint;
// runs and menus are coroutines that come back with the token they were given, so the demo can
// tell whether their result still counts. Show Me feeds made-up Shift events with virtual
// timestamps into the same listener. The coroutines guard themselves with a QPointer, because the
// controller may be destroyed while they wait.
void WelcomeWindowController::hideReadyChip()
{
    if (!m_readyChip)
        return;
    m_readyChip->hide(0);
    m_readyChip.reset();
}

void WelcomeWindowController::handleGesture(const Gesture &gesture)
{
    // The ready chip shows for either side's hold on any practice step, as in real use; the
    // step's own verdict follows.
    if (gesture.kind != Gesture::Kind::armed) {
        hideReadyChip();
    } else if (isWaitingForGesture() && gesture.side && !m_app.preferences.menu(*gesture.side).isEmpty() &&
               m_desktop.makeHUD) {
        // The old chip goes first, so two holds in a row leave one ready chip up, not two.
        hideReadyChip();
        m_readyChip = m_desktop.makeHUD();
        m_readyChip->show(HUDState::ready(*gesture.side), practiceTextScreenRect());
    }

    // The demo is changed as a copy and handed back through setDemo before the outcome is acted
    // on, so startRun and openMenu begin from the state that already knows their token.
    WelcomeDemo demo = m_demo;
    const WelcomeDemo::Outcome outcome = demo.handle(gesture);
    setDemo(demo);

    using Kind = WelcomeDemo::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::run:
        clearHint();
        startRun(*outcome.side, *outcome.token);
        break;
    case Kind::openMenu:
        clearHint();
        openMenu(*outcome.side, *outcome.token);
        break;
    case Kind::hint:
        showHint(*outcome.hintToShow);
        break;
    case Kind::none:
        break;
    }
}

// Stands in for real work: a chip shows the side's working state while runWork sleeps for
// workDuration. The chip stays empty when the desktop supplies no makeHUD, so runWork tests it
// before each use.
void WelcomeWindowController::startRun(TriggerSide side, WelcomeDemo::RunToken token)
{
    set(m_isWorking, true);
    std::shared_ptr<HUDController> chip;
    if (m_desktop.makeHUD) {
        chip = m_desktop.makeHUD();
        chip->show(side == TriggerSide::left ? HUDState::translating() : HUDState::correcting(),
                   practiceTextScreenRect());
    }
    // The earlier run's token is cancelled before the new one replaces it; after the assignment
    // nothing here could reach the old sleep.
    if (m_workTask)
        m_workTask->cancel();
    m_workTask = CancelToken();
    runWork(std::move(chip), token, *m_workTask);
}

// Chip and tokens are taken by value, so they live in the coroutine's frame across the sleep. The
// three ways out are a destroyed controller, a cancelled sleep and a finished one, and each deals
// with the chip.
QCoro::Task<> WelcomeWindowController::runWork(std::shared_ptr<HUDController> chip,
                                               WelcomeDemo::RunToken token, CancelToken cancel)
{
    QPointer<WelcomeWindowController> self(this);
    const bool finished = co_await m_scheduler.sleep(workDuration, cancel);
    // Tested before any member is touched. The chip belongs to this frame, so it can still be
    // hidden when the controller is gone.
    if (!self) {
        if (chip)
            chip->hide(0);
        co_return;
    }
    if (!finished) {
        if (chip)
            chip->hide(0);
        set(m_isWorking, false);
        co_return;
    }
    // Read after the sleep, not before it, since the demo may have moved on meanwhile; finishRun
    // then says whether this token's run still counts.
    WelcomeDemo demo = m_demo;
    const bool done = demo.finishRun(token);
    setDemo(demo);
    // The work is over before the result is announced, so the hint line shows the result.
    set(m_isWorking, false);
    if (done) {
        announceResult();
        if (chip) {
            chip->clearStop();
            chip->setState(HUDState::done());
            chip->announce(HUDState::done());
            chip->hide(doneChipDuration);
        }
    } else if (chip) {
        chip->hide(0);
    }
}

void WelcomeWindowController::openMenu(TriggerSide side, WelcomeDemo::RunToken token)
{
    const QList<Rewrite> entries = m_app.preferences.menu(side);
    // The automatic pick belongs to this menu whether or not it opens; left pending, it would
    // pick in the next menu the user opens by hand.
    const std::optional<AutoPick> autoPick = std::exchange(m_autoPick, std::nullopt);
    // With no entries there is nothing to pick, so the run is cancelled at once under its token
    // and the hint explains why no menu came up.
    if (entries.isEmpty()) {
        WelcomeDemo demo = m_demo;
        demo.cancelRun(token);
        setDemo(demo);
        showHint(DemoCoach::Hint::menuEmpty());
        return;
    }
    runMenu(entries, side, token, autoPick);
}

// Waits for the user's choice, or for the automatic pick when one was pending. An empty result
// means the menu closed without a choice.
QCoro::Task<> WelcomeWindowController::runMenu(QList<Rewrite> entries, TriggerSide side,
                                               WelcomeDemo::RunToken token, std::optional<AutoPick> autoPick)
{
    QPointer<WelcomeWindowController> self(this);
    std::optional<ChoiceMenu::AutoPick> menuPick;
    if (autoPick)
        menuPick = ChoiceMenu::AutoPick{autoPick->id, autoPick->after};
    const auto picked = co_await ChoiceMenu::pick(std::move(entries), side, practiceTextScreenRect(),
                                                  menuPick, *m_desktop.screens);
    if (!self)
        co_return;
    WelcomeDemo demo = m_demo;
    if (!picked) {
        // cancelRun succeeds only for a run the demo still accepts, so a menu closing late neither
        // changes the state nor shows a hint.
        if (demo.cancelRun(token)) {
            setDemo(demo);
            showHint(DemoCoach::Hint::menuClosed());
        }
        co_return;
    }
    // The token is checked again here: a pick for a run that no longer counts comes back as
    // ignored and is not announced.
    const auto result = demo.pick(*picked, token);
    setDemo(demo);
    if (result != WelcomeDemo::PickResult::ignored)
        announceResult();
}

void WelcomeWindowController::announceResult()
{
    hideReadyChip();
    if (auto text = m_demo.resultText())
        announce(*text);
}

// MARK: Show Me

QList<WelcomeWindowController::ScriptStep> WelcomeWindowController::script(TriggerSide side,
                                                                           DemoCoach::Kind kind)
{
    // Each delay counts from the step before it. A double tap started at T therefore has its
    // events at T, T + 0.11, T + 0.23 and T + 0.34; a hold goes down at T and up at T + 0.75.
    const std::int64_t key = ShiftKey::keyCode(side);
    const std::uint64_t down = ShiftKey::flags(side);
    const std::uint64_t up = ShiftKey::nonCoalesced;
    if (kind == DemoCoach::Kind::doubleTap)
        return {{key, down, 0}, {key, up, 0.11}, {key, down, 0.12}, {key, up, 0.11}};
    return {{key, down, 0}, {key, up, 0.75}};
}

// Does nothing when the screen has no gesture, the step is done, a run is busy or a script is
// already playing. Otherwise it clears the hint and coach left by earlier tries, then starts the
// script.
void WelcomeWindowController::showMe()
{
    if (QThread::currentThread() != qApp->thread())
        qFatal("WelcomeWindowController: Show Me off the main thread");
    const auto gesture = m_demo.screen().gesture();
    if (!gesture || m_demo.isStepDone() || m_demo.busy() || m_isPlaying)
        return;
    set(m_isPlaying, true);
    clearHint();
    if (m_coach)
        m_coach->reset();
    // A hold leads to a menu, which needs a pick to finish the demonstration. A pick already
    // pending is kept.
    if (gesture->kind == DemoCoach::Kind::hold && !m_autoPick)
        m_autoPick = AutoPick{showMePickAfter, std::nullopt};
    if (m_playTask)
        m_playTask->cancel();
    m_playTask = CancelToken();
    runScript(script(gesture->side, gesture->kind), *m_playTask);
}

QCoro::Task<> WelcomeWindowController::runScript(QList<ScriptStep> steps, CancelToken token)
{
    QPointer<WelcomeWindowController> self(this);
    co_await playScript(std::move(steps), token);
    // A cancelled script leaves the playing flag alone, so it can't switch off the flag of a
    // script started after it.
    if (self && !token.isCancelled())
        set(m_isPlaying, false);
}

// Moves the virtual clock to `to`, sleeping for the difference first. `current` is a reference
// into playScript's frame, which stays alive because playScript awaits this call. Callers must
// check both the controller and the token afterwards, as the sleep may have been cut short.
QCoro::Task<> WelcomeWindowController::advanceClock(double &current, double to, const CancelToken &token)
{
    QPointer<WelcomeWindowController> self(this);
    if (to > current)
        co_await m_scheduler.sleep(to - current, token);
    if (!self)
        co_return;
    current = to;
    m_scriptTime = to;
}

// Event times are computed from the script's own delays, not read from the system clock, so a late
// timer can't stretch a tap or a hold as the detector sees it.
QCoro::Task<> WelcomeWindowController::playScript(QList<ScriptStep> steps, CancelToken token)
{
    QPointer<WelcomeWindowController> self(this);
    const std::int64_t id = ++m_scriptID;
    // Starts no earlier than scriptGap after the last script's end, even if the virtual clock ran
    // ahead of uptime, so timestamps don't step backwards between scripts.
    double current = std::max(Clock::system().uptime(), m_scriptEnd + scriptGap);
    m_scriptTime = current;
    double stepTime = current;
    // The Shift keys this script holds down right now.
    QSet<std::int64_t> held;

    for (const ScriptStep &step : steps) {
        stepTime += step.delay;
        // The listener's hold timer, run on the virtual clock at each deadline the step passes.
        for (;;) {
            const TriggerGestureDetector &d = m_listener->detector;
            if (!d.press() || d.isExpired())
                break;
            // An unarmed press is next due at minLongPress, an armed one at maxLongPress. One long
            // step can pass both, so the loop looks again after each.
            const double deadline = d.press()->at + (d.isArmed() ? d.maxLongPress : d.minLongPress);
            if (deadline > stepTime)
                break;
            co_await advanceClock(current, deadline, token);
            if (!self)
                co_return;
            if (token.isCancelled())
                break;
            m_listener->scheduleTick(0.0);
            const bool wasArmed = d.isArmed();
            // The tick is only scheduled, so this polls until the detector has reacted: press
            // gone, expired or armed state flipped. Going on sooner would find the same deadline
            // again.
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

        const TourInput input{TourInput::Kind::flagsChanged, step.keyCode, step.flags, stepTime, false};
        // The drawing's pressed keys are updated before the listener gets the event, so the key is
        // already shown when a gesture comes out of it.
        trackPressed(input);
        for (TriggerSide side : {TriggerSide::left, TriggerSide::right}) {
            if (step.keyCode != ShiftKey::keyCode(side))
                continue;
            if (step.flags & ShiftKey::deviceBit(side))
                held.insert(step.keyCode);
            else
                held.remove(step.keyCode);
        }
        scheduleCoachTimer();
        feedListener(TapEvent::flagsChanged, step.keyCode, step.flags, stepTime);
    }

    // A script stopped between a key's down and up must not leave that key held: the drawing lets
    // it go and the listener forgets the press (an armed hold reports disarmed, which hides the
    // ready chip).
    if (!held.isEmpty()) {
        QSet<std::uint16_t> pressed = m_pressed;
        for (std::int64_t key : std::as_const(held))
            if (auto drawn = KeyboardDrawing::fromShiftKeyCode(key))
                pressed.remove(*drawn);
        set(m_pressed, pressed);
        feedListener(TapEvent::keyDown, 0, 0, current);
    }
    m_scriptEnd = std::max(m_scriptEnd, current);
    // A newer script has raised m_scriptID; an older one that ends late must not clear the time
    // the newer one is using.
    if (m_scriptID == id) {
        m_scriptTime.reset();
        scheduleCoachTimer();
    }
}
