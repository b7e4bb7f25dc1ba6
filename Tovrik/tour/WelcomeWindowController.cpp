#include "Tovrik/tour/WelcomeWindowController.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/desktop/Announcer.h"
#include "Tovrik/desktop/ScreenLayout.h"
#include "Tovrik/hud/HUDController.h"
#include "Tovrik/settings/KeyboardDrawing.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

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
    bool start(Handler) override { return false; }
    void stop() override {}
    bool isRunning() const override { return false; }
};

// The tour window: a top-level window, as large as its screen needs and resizable, whose own events (keys,
// modifier changes, clicks, drags, scrolls) go to the controller before the views get them unchanged, and
// whose closing goes through the controller.
class TourWindow final : public QWidget
{
public:
    TourWindow(WelcomeWindowController &controller, TourKeys &keys) : m_controller(&controller), m_keys(keys)
    {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                       Qt::CustomizeWindowHint);
        resize(600, 564);
        // Read as a window, as the desktop's own windows are.
        AccessibleRole::set(this, QAccessible::Window, false);
        winId(); // the native window exists from here on, so its events can be watched
        windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == windowHandle() && m_controller) {
            switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::WindowActivate:
                if (isActiveWindow())
                    m_controller->windowDidBecomeKey();
                break;
            case QEvent::FocusOut:
            case QEvent::WindowDeactivate:
                if (!isActiveWindow())
                    m_controller->windowDidResignKey();
                break;
            default:
                if (auto input = m_keys.translate(event, Clock::system().uptime()))
                    m_controller->handleInput(*input);
            }
        }
        return false; // the views receive every event as usual
    }

    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange && m_controller) {
            if (isActiveWindow())
                m_controller->windowDidBecomeKey();
            else
                m_controller->windowDidResignKey();
        }
        QWidget::changeEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        if (m_controller && !m_controller->windowShouldClose()) {
            event->ignore();
            return;
        }
        event->accept();
        if (m_controller)
            m_controller->windowWillClose();
        deleteLater();
    }

private:
    QPointer<WelcomeWindowController> m_controller;
    TourKeys &m_keys;
};

std::optional<std::uint16_t> drawingKey(std::int64_t keyCode)
{
    if (auto shift = KeyboardDrawing::fromShiftKeyCode(keyCode))
        return *shift;
    if (keyCode >= TapEvent::otherKeyBase && keyCode < TapEvent::otherKeyBase + 256)
        return std::uint16_t(keyCode - TapEvent::otherKeyBase);
    return std::nullopt;
}

} // namespace

WelcomeWindowController::WelcomeWindowController(AppServices &app, Desktop desktop, QObject *parent)
    : QObject(parent), m_app(app), m_desktop(std::move(desktop)), m_scheduler(Scheduler::system()),
      m_noTap(std::make_unique<NoKeyTap>())
{
    m_listener = std::make_unique<KeyboardMonitor>(*m_noTap, m_scheduler);
    QPointer<WelcomeWindowController> self(this);
    m_listener->onGesture = [self](const TriggerGestureDetector::Gesture &gesture) {
        if (self)
            self->handleGesture(gesture);
    };
    m_listener->clock = [self] {
        if (self && self->m_scriptTime)
            return *self->m_scriptTime;
        return Clock::system().uptime();
    };
    m_keys.toUptime = m_desktop.serverTime;
}

WelcomeWindowController::~WelcomeWindowController()
{
    cancelWork();
    if (m_window) {
        // The program quits with the tour open: that closes the tour as any other close does.
        QWidget *window = m_window.data();
        windowWillClose();
        // The window outlives nothing it needs: it goes with the controller.
        delete window;
    }
}

double WelcomeWindowController::now() const
{
    return m_scriptTime ? *m_scriptTime : Clock::system().uptime();
}

void WelcomeWindowController::setDemo(const WelcomeDemo &demo)
{
    set(m_demo, demo);
}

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
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    m_demo = WelcomeDemo();
    m_hint.reset();
    m_pressed.clear();
    m_askedAccessibility = m_accessibilityLater = m_signInLater = false;
    m_loginApplied = false;
    m_keys.reset();

    LoginItem &login = m_app.loginItem;
    login.setStatus(login.readStatus());
    m_loginSwitch = login.isOn() || !m_app.preferences.welcomeSeen();

    auto *window = new TourWindow(*this, m_keys);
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
    if (!m_isKey)
        return;
    set(m_isKey, false);
    set(m_pressed, QSet<std::uint16_t>());
    m_keys.reset();
    // A gesture in progress ends here: its key's release goes to another window.
    if (auto gesture =
            m_listener->detector.handle(TriggerGestureDetector::Input::interrupt(), Clock::system().uptime()))
        handleGesture(*gesture);
    m_listener->scheduleTick();
    if (m_coach)
        m_coach->reset();
    hideReadyChip();
}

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
    // Every way out (the title bar, Finish, the program's quit) comes here: the first one closes.
    if (!m_window)
        return;
    if (m_demo.screen() == WelcomeDemo::Screen::finish && !m_loginApplied)
        applyLoginSwitch();
    cancelWork();
    m_coach.reset();
    if (m_coachTimer)
        m_coachTimer->cancel();
    m_coachTimer.reset();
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
    switch (m_demo.screen().value()) {
    case WelcomeDemo::Screen::accessibility:
        return m_app.accessibility.hasAccessibility() || m_accessibilityLater;
    case WelcomeDemo::Screen::signIn:
        return m_app.account.mode() != AccountController::Mode::account ||
               m_app.account.state().isSignedIn() || m_signInLater;
    default:
        return false;
    }
}

int WelcomeWindowController::finishStatus() const
{
    const AccountController &account = m_app.account;
    switch (account.mode()) {
    case AccountController::Mode::unconfigured:
        return 5;
    case AccountController::Mode::developerToken:
        return 4;
    case AccountController::Mode::account:
        break;
    }
    const Account::State &state = account.state();
    if (!state.isSignedIn())
        return 0;
    if (!state.access())
        return 3;
    switch (*state.access()) {
    case Access::waitlist:
        return 1;
    case Access::tester:
    case Access::admin:
        return 2;
    case Access::user:
        return 3;
    }
    return 3;
}

bool WelcomeWindowController::isWaitingForGesture() const
{
    return m_demo.screen().isPracticeStep() && !m_demo.isStepDone() && !m_demo.busy();
}

ScreenRect WelcomeWindowController::practiceTextScreenRect() const
{
    ScreenLayout *screens = m_desktop.screens;
    if (m_window && screens) {
        if (m_hosting && !m_textFrame.isNull()) {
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

void WelcomeWindowController::screenDidChange()
{
    clearHint();
    m_coach.reset();
    if (auto gesture = m_demo.screen().gesture())
        m_coach = DemoCoach(gesture->side, gesture->kind);
    scheduleCoachTimer();
    announce(m_demo.screen().announcement());
    emit screenChanged();
    emit changed();
}

void WelcomeWindowController::cancelWork()
{
    if (m_workTask)
        m_workTask->cancel();
    m_workTask.reset();
    if (m_playTask)
        m_playTask->cancel();
    m_playTask.reset();
    set(m_isPlaying, false);
    set(m_isWorking, false);
    m_autoPick.reset();
    hideReadyChip();
    clearHint();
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
    if (!m_loginApplied && !applyLoginSwitch()) {
        emit changed(); // the finish screen shows the login item's failure
        return;
    }
    if (m_window)
        m_window->close();
}

// MARK: hints

void WelcomeWindowController::announce(const QString &text)
{
    if (m_desktop.announcer && !text.isEmpty())
        m_desktop.announcer->announce(text);
}

void WelcomeWindowController::clearHint()
{
    if (m_hintTask)
        m_hintTask->cancel();
    m_hintTask.reset();
    set(m_hint, std::optional<DemoCoach::Hint>());
}

void WelcomeWindowController::showHint(const DemoCoach::Hint &hint)
{
    set(m_hint, std::optional<DemoCoach::Hint>(hint));
    announce(hint.text(m_demo.screen()));
    if (m_hintTask)
        m_hintTask->cancel();
    m_hintTask = CancelToken();
    runHintTimeout(hint, *m_hintTask);
}

QCoro::Task<> WelcomeWindowController::runHintTimeout(DemoCoach::Hint hint, CancelToken token)
{
    QPointer<WelcomeWindowController> self(this);
    const bool due = co_await m_scheduler.sleep(hintDuration, token);
    if (!due || !self)
        co_return;
    if (m_hint == hint)
        set(m_hint, std::optional<DemoCoach::Hint>());
}

// MARK: the window's events

void WelcomeWindowController::feedListener(std::uint32_t type, std::int64_t keyCode, std::uint64_t flags,
                                           double at)
{
    using Input = TriggerGestureDetector::Input;
    const Input input(type == TapEvent::flagsChanged ? Input::EventKind::flagsChanged
                                                     : Input::EventKind::other,
                      keyCode, flags);
    const auto gesture = m_listener->detector.handle(input, at);
    if (gesture && m_listener->onGesture)
        m_listener->onGesture(*gesture);
    m_listener->scheduleTick();
}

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
    if (input.isRepeat)
        return;
    if (input.kind == TourInput::Kind::keyUp) {
        trackPressed(input); // also while a script plays, so no key stays drawn down
        return;
    }
    if (m_isPlaying)
        return;
    trackPressed(input);
    const bool other = input.kind != TourInput::Kind::flagsChanged;
    std::optional<DemoCoach::Hint> coachHint;
    if (m_coach)
        coachHint =
            m_coach->handle(other, other && input.kind == TourInput::Kind::pointer ? 0 : input.keyCode,
                            input.flags, input.at);
    scheduleCoachTimer();

    using Input = TriggerGestureDetector::Input;
    const Input detectorInput =
        other ? Input::interrupt() : Input(Input::EventKind::flagsChanged, input.keyCode, input.flags);
    const auto gesture = m_listener->detector.handle(detectorInput, input.at);
    if (gesture && m_listener->onGesture)
        m_listener->onGesture(*gesture);
    m_listener->scheduleTick();

    using Kind = TriggerGestureDetector::Gesture::Kind;
    const bool succeeded = gesture && (gesture->kind == Kind::doubleTap || gesture->kind == Kind::longPress);
    if (!succeeded && coachHint && isWaitingForGesture())
        showHint(*coachHint);
}

void WelcomeWindowController::scheduleCoachTimer()
{
    if (m_coachTimer)
        m_coachTimer->cancel();
    m_coachTimer.reset();
    if (!m_coach)
        return;
    const auto deadline = m_coach->pendingDeadline();
    if (!deadline)
        return;
    m_coachTimer = CancelToken();
    runCoachTimer(std::max(0.0, *deadline - now()), *m_coachTimer);
}

QCoro::Task<> WelcomeWindowController::runCoachTimer(double delay, CancelToken token)
{
    QPointer<WelcomeWindowController> self(this);
    const bool due = co_await m_scheduler.sleep(delay, token);
    if (!due || !self)
        co_return;
    requireMainThread();
    coachTimerFired();
}

void WelcomeWindowController::coachTimerFired()
{
    if (!m_coach)
        return;
    const auto hint = m_coach->tick(now());
    if (hint && isWaitingForGesture() && !m_isPlaying)
        showHint(*hint);
}
