/*
 * Turns gestures in the tour window into practice results. handleGesture() gives each gesture to a
 * copy of the tour's WelcomeDemo, stores the copy back, and then starts a simulated run, opens a
 * menu or shows a hint as the outcome says. Runs and menus are coroutines that wait and then close
 * their token on a newly fetched demo. This object may be destroyed during such a wait, so a
 * QPointer is checked before any member is used again.
 */
#include "Tovrik/tour/PracticeRuns.h"

#include "Tovrik/hud/HUDController.h"
#include "Tovrik/menus/ChoiceMenu.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/tour/TourCoach.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QPointer>

using Gesture = TriggerGestureDetector::Gesture;

PracticeRuns::PracticeRuns(WelcomeWindowController &tour, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_tour(tour), m_scheduler(scheduler)
{
}

void PracticeRuns::setWorking(bool working)
{
    // The signal is sent only for a real change, so cancel() with nothing running stays silent.
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit workingChanged();
}

void PracticeRuns::hideReadyChip()
{
    if (!m_readyChip)
        return;
    m_readyChip->hide(0);
    m_readyChip.reset();
}

void PracticeRuns::cancel()
{
    // Cancelling ends the sleep in runWork(), which holds the run's chip and hides it; this method
    // has no reference to that chip.
    if (m_workTask)
        m_workTask->cancel();
    m_workTask.reset();
    setWorking(false);
    hideReadyChip();
}

void PracticeRuns::handleGesture(const Gesture &gesture)
{
    const auto &makeHUD = m_tour.desktop().makeHUD;
    // The ready chip shows for either side's hold on any practice step, as in real use; the
    // step's own verdict follows.
    if (gesture.kind != Gesture::Kind::armed) {
        // Any gesture other than an armed one ends the hold the chip stood for.
        hideReadyChip();
    } else if (m_tour.isWaitingForGesture() && gesture.side &&
               !m_tour.app().preferences.menu(*gesture.side).isEmpty() && makeHUD) {
        // Hiding the earlier chip first keeps a second armed gesture from leaving two on screen.
        hideReadyChip();
        m_readyChip = makeHUD();
        m_readyChip->show(HUDState::ready(*gesture.side), m_tour.practiceTextScreenRect());
    }

    WelcomeDemo demo = m_tour.demo();
    const WelcomeDemo::Outcome outcome = demo.handle(gesture);
    m_tour.setDemo(demo);

    using Kind = WelcomeDemo::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::run:
        m_tour.coach().clearHint();
        startRun(*outcome.side, *outcome.token);
        break;
    case Kind::openMenu:
        m_tour.coach().clearHint();
        openMenu(*outcome.side, *outcome.token);
        break;
    case Kind::hint:
        m_tour.coach().showHint(*outcome.hintToShow);
        break;
    case Kind::none:
        break;
    }
}

void PracticeRuns::startRun(TriggerSide side, WelcomeDemo::RunToken token)
{
    setWorking(true);
    std::shared_ptr<HUDController> chip;
    if (const auto &makeHUD = m_tour.desktop().makeHUD) {
        chip = makeHUD();
        // The side only chooses what the chip shows; the result comes later, from finishRun() with
        // the token.
        chip->show(side == TriggerSide::left ? HUDState::translating() : HUDState::correcting(),
                   m_tour.practiceTextScreenRect());
    }
    // The older run is cancelled before its token is replaced, because afterwards nothing here
    // could reach it.
    if (m_workTask)
        m_workTask->cancel();
    m_workTask = CancelToken();
    runWork(std::move(chip), token, *m_workTask);
}

QCoro::Task<> PracticeRuns::runWork(std::shared_ptr<HUDController> chip, WelcomeDemo::RunToken token,
                                    CancelToken cancel)
{
    QPointer<PracticeRuns> self(this);
    const bool finished = co_await m_scheduler.sleep(workDuration, cancel);
    // The coroutine shares ownership of the chip, so it can take it off the screen even when this
    // object is gone.
    if (!self || !finished) {
        if (chip)
            chip->hide(0);
        if (self)
            setWorking(false);
        co_return;
    }
    // Fetched after the sleep: a copy taken before it would overwrite whatever the tour changed
    // during those 0.9 seconds.
    WelcomeDemo demo = m_tour.demo();
    const bool done = demo.finishRun(token);
    m_tour.setDemo(demo);
    // The work is over before the result is announced, so the hint line shows the result.
    setWorking(false);
    if (done) {
        announceResult();
        if (chip) {
            chip->clearStop();
            chip->setState(HUDState::done());
            chip->announce(HUDState::done());
            chip->hide(doneChipDuration);
        }
    } else if (chip) {
        // The demo did not accept the token, so the chip goes without showing a result.
        chip->hide(0);
    }
}

void PracticeRuns::openMenu(TriggerSide side, WelcomeDemo::RunToken token)
{
    const QList<Rewrite> entries = m_tour.app().preferences.menu(side);
    // The automatic pick belongs to this menu whether or not it opens; left pending, it would
    // pick in the next menu the user opens by hand.
    const std::optional<ShowMePlayer::AutoPick> autoPick = m_tour.showMePlayer().takeAutoPick();
    // No menu will open to close this token, so it is cancelled here and a hint explains why
    // nothing appeared.
    if (entries.isEmpty()) {
        WelcomeDemo demo = m_tour.demo();
        demo.cancelRun(token);
        m_tour.setDemo(demo);
        m_tour.coach().showHint(DemoCoach::Hint::menuEmpty());
        return;
    }
    runMenu(entries, side, token, autoPick);
}

QCoro::Task<> PracticeRuns::runMenu(QList<Rewrite> entries, TriggerSide side, WelcomeDemo::RunToken token,
                                    std::optional<ShowMePlayer::AutoPick> autoPick)
{
    QPointer<PracticeRuns> self(this);
    std::optional<ChoiceMenu::AutoPick> menuPick;
    if (autoPick)
        menuPick = ChoiceMenu::AutoPick{autoPick->id, autoPick->after};
    const auto picked = co_await ChoiceMenu::pick(std::move(entries), side, m_tour.practiceTextScreenRect(),
                                                  menuPick, *m_tour.desktop().screens);
    // The menu can stay open for as long as the user likes, and m_tour is reached through this
    // object, so the check comes first.
    if (!self)
        co_return;
    WelcomeDemo demo = m_tour.demo();
    if (!picked) {
        // When cancelRun() refuses the token, the demo is not stored and no hint appears, so a
        // menu closed after its screen has gone leaves the next screen alone.
        if (demo.cancelRun(token)) {
            m_tour.setDemo(demo);
            m_tour.coach().showHint(DemoCoach::Hint::menuClosed());
        }
        co_return;
    }
    const auto result = demo.pick(*picked, token);
    m_tour.setDemo(demo);
    // An ignored pick is not announced, as the text on screen would not be its result.
    if (result != WelcomeDemo::PickResult::ignored)
        announceResult();
}

void PracticeRuns::announceResult()
{
    hideReadyChip();
    if (auto text = m_tour.demo().resultText())
        m_tour.announce(*text);
}
