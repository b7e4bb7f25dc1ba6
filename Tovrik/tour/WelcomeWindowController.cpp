/*
 * Runs the welcome tour: it opens one window, moves a WelcomeDemo from screen to screen and turns
 * key input into gestures, hints and the set of keys drawn as pressed. Window input goes through
 * handleInput to the coach first and then to the listener, whose gestures reach the practice runs.
 * The Show Me player is built on the same listener, so live key presses are held off while a
 * script plays. A move to another screen cancels running work, stores the changed demo, starts the
 * coach on the new step and then signals the view, which reads its state back from here.
 */
#include "Tovrik/tour/WelcomeWindowController.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/desktop/Announcer.h"
#include "Tovrik/desktop/ScreenLayout.h"
#include "Tovrik/hud/HUDController.h"
#include "Tovrik/settings/KeyboardDrawing.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/tour/PracticeRuns.h"
#include "Tovrik/tour/ShowMePlayer.h"
#include "Tovrik/tour/TourCoach.h"
#include "Tovrik/tour/TourWindow.h"
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTour, "app.tovrik.Tovrik.tour")

namespace {

void requireMainThread()
{
    if (QThread::currentThread() != qApp->thread())
        qFatal("WelcomeWindowController: called off the main thread");
}

// The tour's listener never watches the whole session: it has no tap to start.
class NoKeyTap final : public KeyTap
{
public:
    // KeyboardMonitor needs a tap to be constructed. This one reports that it did not start, so
    // the tour's gestures come from what is passed to feed().
    bool start(Handler) override { return false; }
    void stop() override {}
    bool isRunning() const override { return false; }
};

// Maps an event's key code to the code the keyboard drawing uses, or to nothing when the drawing
// has no such key. Shift codes are tried first; other keys must lie in the 256 codes from
// otherKeyBase on, so otherKeyBase + 38 gives 38 and otherKeyBase + 256 gives nothing.
std::optional<std::uint16_t> drawingKey(std::int64_t keyCode)
{
    if (auto shift = KeyboardDrawing::fromShiftKeyCode(keyCode))
        return *shift;
    if (keyCode >= TapEvent::otherKeyBase && keyCode < TapEvent::otherKeyBase + 256)
        return std::uint16_t(keyCode - TapEvent::otherKeyBase);
    return std::nullopt;
}

} // namespace

WelcomeWindowController::WelcomeWindowController(AppServices &app, Scheduler &scheduler, Desktop desktop,
                                                 QObject *parent)
    : QObject(parent), m_app(app), m_scheduler(scheduler), m_desktop(std::move(desktop)),
      m_noTap(std::make_unique<NoKeyTap>())
{
    // The order of these four matters: the player takes the listener, and the coach's clock
    // captures the raw player pointer, so each must exist before the next is made.
    m_listener = std::make_unique<KeyboardMonitor>(*m_noTap, m_scheduler);
    m_player = std::make_unique<ShowMePlayer>(*m_listener, m_scheduler);
    m_coach = std::make_unique<TourCoach>(m_scheduler, [player = m_player.get()] { return player->now(); });
    m_runs = std::make_unique<PracticeRuns>(*this, m_scheduler);

    // While a script plays, the listener reads the script's virtual clock.
    m_listener->clock = [player = m_player.get()] { return player->now(); };
    // Captures the raw pointer to the runs, so this callback must be cleared before they are
    // destroyed, as the destructor does.
    m_listener->onGesture = [runs = m_runs.get()](const TriggerGestureDetector::Gesture &gesture) {
        runs->handleGesture(gesture);
    };
    // A scripted step bypasses handleInput, so the drawing is updated here; the coach then
    // reschedules against the player's clock, which the step may have moved.
    m_player->onStep = [this](const TourInput &input) {
        trackPressed(input);
        m_coach->reschedule();
    };
    // Lifts the Shift keys among those the script held. The removals are made on a copy and stored
    // once, so no half-released state is published.
    m_player->onRelease = [this](const QSet<std::int64_t> &held) {
        QSet<std::uint16_t> pressed = m_pressed;
        for (std::int64_t key : held)
            if (auto drawn = KeyboardDrawing::fromShiftKeyCode(key))
                pressed.remove(*drawn);
        set(m_pressed, pressed);
    };
    m_player->onEnded = [this] { m_coach->reschedule(); };

    connect(m_coach.get(), &TourCoach::hintChanged, this, &WelcomeWindowController::changed);
    connect(m_coach.get(), &TourCoach::hintShown, this,
            [this](const DemoCoach::Hint &hint) { announce(hint.text(m_demo.screen())); });
    connect(m_coach.get(), &TourCoach::lateHint, this, &WelcomeWindowController::showLateHint);
    connect(m_player.get(), &ShowMePlayer::playingChanged, this, &WelcomeWindowController::changed);
    connect(m_runs.get(), &PracticeRuns::workingChanged, this, &WelcomeWindowController::changed);
    m_keys.toUptime = m_desktop.serverTime;
}

WelcomeWindowController::~WelcomeWindowController()
{
    cancelWork();
    if (m_window) {
        // The program quits with the tour open: that closes the tour as any other close does.
        QWidget *window = m_window.data();
        // This sets m_window to null, which is why the pointer to delete was taken beforehand.
        windowWillClose();
        // The window outlives nothing it needs: it goes with the controller.
        delete window;
    }
    // The listener's gestures go to the runs: it goes first.
    m_listener->onGesture = nullptr;
    // The player's callbacks use m_coach, so the player is destroyed before the coach.
    m_runs.reset();
    m_player.reset();
    m_coach.reset();
}

const std::optional<DemoCoach::Hint> &WelcomeWindowController::hint() const
{
    return m_coach->hint();
}

bool WelcomeWindowController::isPlaying() const
{
    return m_player->isPlaying();
}

bool WelcomeWindowController::isWorking() const
{
    return m_runs->isWorking();
}

void WelcomeWindowController::setDemo(const WelcomeDemo &demo)
{
    set(m_demo, demo);
}

// Built afresh for each advance or skip, so a preference changed while the tour is open counts
// from the next move on.
WelcomeDemo::Settings WelcomeWindowController::demoSettings() const
{
    const Preferences &prefs = m_app.preferences;
    const auto styles = prefs.rewriteMenu().shown();
    const auto languages = prefs.translateMenu().shown();
    return WelcomeDemo::Settings{prefs.languages().currentPrimary, prefs.languages().currentSecondary,
                                 QList<Rewrite::Style>(styles.begin(), styles.end()),
                                 QList<Language>(languages.begin(), languages.end()),
                                 m_app.account.mode() == AccountController::Mode::account};
}

// MARK: showing and closing

void WelcomeWindowController::show()
{
    requireMainThread();
    // A tour already open is only brought forward and keeps its screen and progress; the reset
    // below is for a new window.
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    m_demo = WelcomeDemo();
    m_coach->clearHint();
    m_pressed.clear();
    m_askedAccessibility = m_accessibilityLater = m_signInLater = false;
    m_loginApplied = false;
    m_keys.reset();

    LoginItem &login = m_app.loginItem;
    // The status is read again before the switch takes its starting value from it, as the login
    // item can change outside the program.
    login.setStatus(login.readStatus());
    // On a first tour the switch starts on even when the login item is off. Once the tour has been
    // seen, it starts as the login item stands: off stays off, on stays on.
    m_loginSwitch = login.isOn() || !m_app.preferences.welcomeSeen();

    auto *window = new TourWindow(*this, m_keys, m_scheduler.clock());
    // Set before the view is made, because the view blanks the visible title on the welcome screen
    // while it is being built.
    window->setWindowTitle(tr("Welcome to Tovrik"));
    window->setAccessibleName(tr("Welcome to Tovrik"));
    m_window = window;
    m_hosting = new WelcomeView(*this, window);
    auto *fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_hosting);
    // The desktop's title bar sits outside the content, so nothing of the content lies beneath it.
    m_titleBarHeight = 0;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Centres the window in the area left free by panels: 600 by 564 within 1920 by 1040 at
        // the origin puts the top left corner at 660, 238.
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    emit windowChanged();
    emit changed();
    qCInfo(lcTour) << "welcome tour shown";
    window->show();
    window->raise();
    window->activateWindow();
}

void WelcomeWindowController::windowDidBecomeKey()
{
    requireMainThread();
    set(m_isKey, true);
}

void WelcomeWindowController::windowDidResignKey()
{
    requireMainThread();
    // A second loss of focus in a row does nothing, so the interrupt and the resets below run once
    // per loss.
    if (!m_isKey)
        return;
    set(m_isKey, false);
    set(m_pressed, QSet<std::uint16_t>());
    // Releases made while another window has the focus don't arrive here, so the key state starts
    // over rather than leave keys held.
    m_keys.reset();
    // A gesture in progress ends here: its key's release goes to another window.
    m_listener->feed(TriggerGestureDetector::Input::interrupt(), m_scheduler.clock().uptime());
    m_coach->forgetAttempt();
    m_runs->hideReadyChip();
}

// Returning false keeps the window open when the login item could not be changed. That happens
// once per tour: the attempt counts as applied even if it fails, so the next close goes through.
bool WelcomeWindowController::windowShouldClose()
{
    requireMainThread();
    if (m_demo.screen() == WelcomeDemo::Screen::finish && !m_loginApplied)
        return applyLoginSwitch();
    return true;
}

void WelcomeWindowController::windowWillClose()
{
    requireMainThread();
    // Every way out (the title bar, Escape, Finish, the program's quit) comes here: the first one
    // closes.
    if (!m_window)
        return;
    // A close that did not ask windowShouldClose first, such as the program's quit, still applies
    // the switch here. The result is ignored because the window is going anyway.
    if (m_demo.screen() == WelcomeDemo::Screen::finish && !m_loginApplied)
        applyLoginSwitch();
    cancelWork();
    m_coach->startStep(std::nullopt); // no step: no coach and no timer
    // The next show() reads this to choose the login switch's starting value.
    m_app.preferences.setWelcomeSeen(true);
    qCInfo(lcTour) << "welcome tour closed";
    m_window = nullptr;
    m_hosting = nullptr;
    m_isKey = false;
    emit windowChanged();
    emit changed();
}

// MARK: navigation

bool WelcomeWindowController::canContinue() const
{
    // Answers for the two screens that wait on something outside the demo. For the others false is
    // not the final word: continueTour passes the value to the demo, which decides.
    switch (m_demo.screen().value()) {
    case WelcomeDemo::Screen::accessibility:
        return m_app.accessibility.hasAccessibility() || m_accessibilityLater;
    case WelcomeDemo::Screen::signIn:
        // Without account mode there is nothing to sign in to, so the screen never blocks; with
        // it, either being signed in or choosing later is enough.
        return m_app.account.mode() != AccountController::Mode::account ||
               m_app.account.state().isSignedIn() || m_signInLater;
    default:
        return false;
    }
}

FinishStatus WelcomeWindowController::finishStatus() const
{
    return finishStatus(m_app.account.mode(), m_app.account.state());
}

FinishStatus WelcomeWindowController::finishStatus(AccountController::Mode mode, const Account::State &state)
{
    switch (mode) {
    case AccountController::Mode::unconfigured:
        return FinishStatus::unconfigured;
    case AccountController::Mode::developerToken:
        return FinishStatus::developerToken;
    case AccountController::Mode::account:
        break;
    }
    if (!state.isSignedIn())
        return FinishStatus::signedOut;
    // Signed in but with no access level known yet: the plain signed-in text is used, and the
    // dereference below needs this check.
    if (!state.access())
        return FinishStatus::signedIn;
    switch (*state.access()) {
    case Access::waitlist:
        return FinishStatus::waitlist;
    case Access::tester:
    case Access::admin:
        return FinishStatus::tester;
    case Access::user:
        return FinishStatus::signedIn;
    }
    return FinishStatus::signedIn;
}

bool WelcomeWindowController::isWaitingForGesture() const
{
    return m_demo.screen().isPracticeStep() && !m_demo.isStepDone() && !m_demo.busy();
}

// Falls back in steps: the practice text, then the whole window with its frame, then the first
// screen's visible area, and an empty rectangle when there is no screen at all.
ScreenRect WelcomeWindowController::practiceTextScreenRect() const
{
    ScreenLayout *screens = m_desktop.screens;
    if (m_window && screens) {
        if (m_hosting && !m_textFrame.isNull()) {
            // m_textFrame is in the view's own coordinates, so it is mapped to the desktop before
            // the conversion.
            const QPoint topLeft = m_hosting->mapToGlobal(m_textFrame.topLeft().toPoint());
            return screens->fromDesktop(QRectF(topLeft, m_textFrame.size()));
        }
        return screens->fromDesktop(QRectF(m_window->frameGeometry()));
    }
    if (screens) {
        const auto all = screens->screens();
        if (!all.isEmpty())
            return all.first().visibleFrame;
    }
    return ScreenRect();
}

void WelcomeWindowController::continueTour()
{
    requireMainThread();
    if (!m_demo.canContinue(canContinue()))
        return;
    if (m_demo.screen() == WelcomeDemo::Screen::finish) {
        finish();
        return;
    }
    // Work for the old step must end before the demo moves on, or its result could arrive on the
    // next screen.
    cancelWork();
    WelcomeDemo demo = m_demo;
    demo.advance(demoSettings());
    setDemo(demo);
    screenDidChange();
}

void WelcomeWindowController::skipTour()
{
    requireMainThread();
    cancelWork();
    WelcomeDemo demo = m_demo;
    demo.skip(demoSettings());
    setDemo(demo);
    screenDidChange();
}

void WelcomeWindowController::showMe()
{
    requireMainThread();
    const auto gesture = m_demo.screen().gesture();
    // The same conditions the view uses to enable the button, checked again because a call can
    // come from elsewhere; they also guard the dereference of gesture below.
    if (!gesture || m_demo.isStepDone() || m_demo.busy() || m_player->isPlaying())
        return;
    // Hints and half-made attempts from the user's own keys are dropped so they don't mix with the
    // script.
    m_coach->clearHint();
    m_coach->forgetAttempt();
    m_player->play(gesture->side, gesture->kind);
}

void WelcomeWindowController::screenDidChange()
{
    // Screens without a gesture pass an empty value, which leaves the coach without a step. The
    // coach is set before the signals, so a view that redraws on them reads the new step's hint.
    m_coach->startStep(m_demo.screen().gesture());
    announce(m_demo.screen().announcement());
    emit screenChanged();
    emit changed();
}

void WelcomeWindowController::cancelWork()
{
    m_runs->cancel();
    m_player->stop();
    m_coach->clearHint();
}

void WelcomeWindowController::askForAccessibility()
{
    requireMainThread();
    // Every press asks (or brings the open question forward): the user's answer switches the
    // desktop's accessibility on, or the question says what the X server lacks.
    set(m_askedAccessibility, true);
    if (m_app.requestTrust)
        m_app.requestTrust();
}

bool WelcomeWindowController::applyLoginSwitch()
{
    // Marked before the attempt and whatever its outcome. If enabling fails, the first Finish
    // stays on the screen to show the failure and the second closes the window.
    m_loginApplied = true;
    LoginItem &login = m_app.loginItem;
    if (m_loginSwitch == login.isOn())
        return true;
    login.setEnabled(m_loginSwitch);
    return !login.failure();
}

void WelcomeWindowController::finish()
{
    if (m_demo.screen() != WelcomeDemo::Screen::finish)
        return;
    // Once this has run, windowShouldClose has nothing left to apply and lets the close() below
    // through.
    if (!m_loginApplied && !applyLoginSwitch()) {
        emit changed(); // the finish screen shows the login item's failure
        return;
    }
    if (m_window)
        m_window->close();
}

void WelcomeWindowController::announce(const QString &text)
{
    if (m_desktop.announcer && !text.isEmpty())
        m_desktop.announcer->announce(text);
}

// MARK: the window's events

void WelcomeWindowController::trackPressed(const TourInput &input)
{
    QSet<std::uint16_t> pressed = m_pressed;
    if (input.kind == TourInput::Kind::keyDown) {
        if (auto key = drawingKey(input.keyCode))
            pressed.insert(*key);
    } else if (input.kind == TourInput::Kind::keyUp) {
        if (auto key = drawingKey(input.keyCode))
            pressed.remove(*key);
    } else if (input.kind == TourInput::Kind::flagsChanged) {
        // A flags event names one Shift key, and that side's device bit says whether it is now
        // down. With both held, releasing the right one brings the right key's code with its bit
        // clear: right is removed and left stays drawn.
        for (TriggerSide side : {TriggerSide::left, TriggerSide::right}) {
            if (input.keyCode != ShiftKey::keyCode(side))
                continue;
            const auto key = KeyboardDrawing::keycode(side);
            if (input.flags & ShiftKey::deviceBit(side))
                pressed.insert(key);
            else
                pressed.remove(key);
        }
    }
    set(m_pressed, pressed);
}

void WelcomeWindowController::handleInput(const TourInput &input)
{
    requireMainThread();
    if (!m_window || !m_window->isActiveWindow())
        return;
    // A held key's repeats would otherwise count as fresh presses and interrupt the gesture again
    // and again.
    if (input.isRepeat)
        return;
    if (input.kind == TourInput::Kind::keyUp) {
        trackPressed(input); // also while a script plays, so no key stays drawn down
        return;
    }
    // The script owns the listener while it plays, so the user's presses reach neither the coach
    // nor the detector.
    if (m_player->isPlaying())
        return;
    trackPressed(input);
    // The hint is only kept for now; whether it is shown depends on what the listener makes of the
    // same input.
    const std::optional<DemoCoach::Hint> coachHint = m_coach->handle(input);

    using Input = TriggerGestureDetector::Input;
    // The detector follows Shift changes alone. Anything else that gets this far, such as a letter
    // pressed between two taps, breaks off the gesture.
    const Input detectorInput = input.kind != TourInput::Kind::flagsChanged
                                    ? Input::interrupt()
                                    : Input(Input::EventKind::flagsChanged, input.keyCode, input.flags);
    const auto gesture = m_listener->feed(detectorInput, input.at);

    using Kind = TriggerGestureDetector::Gesture::Kind;
    // Input that completes a double tap or a long press shows no hint, even if the coach offered
    // one for it.
    const bool succeeded = gesture && (gesture->kind == Kind::doubleTap || gesture->kind == Kind::longPress);
    if (!succeeded && coachHint && isWaitingForGesture())
        m_coach->showHint(*coachHint);
}

void WelcomeWindowController::showLateHint(const DemoCoach::Hint &hint)
{
    requireMainThread();
    // The hint comes from a timer, so the step may have been done, or a script started, since it
    // was scheduled.
    if (isWaitingForGesture() && !m_player->isPlaying())
        m_coach->showHint(hint);
}
