#pragma once

#include "Tovrik/desktop/KeyTap.h"
#include "Tovrik/pipeline/KeyboardMonitor.h"
#include "Tovrik/tour/TourKeys.h"
#include "TovrikCore/geometry/ScreenGeometry.h"
#include "TovrikCore/runtime/CancelToken.h"
#include "TovrikCore/tour/DemoCoach.h"
#include "TovrikCore/tour/WelcomeDemo.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Announcer;
class HUDController;
class Scheduler;
class ScreenLayout;
class WelcomeView;
struct AppServices;

// The welcome tour's window and everything that runs while it is open: the tour state, the coach
// of the current step, a Shift-gesture listener of its own fed from the window's own key events
// (the program's key tap is not involved, so practice gestures act on the practice text and
// nowhere else), the hint line and its time-out, practice runs and menus, the Show Me player, the
// accessibility request and the launch-at-login switch. The tour's views read its state and call
// its actions; `changed` tells them to redraw. Main thread only.
class WelcomeWindowController final : public QObject
{
    Q_OBJECT
public:
    // What the tour borrows from the desktop layer and the pipeline.
    struct Desktop
    {
        ScreenLayout *screens = nullptr;
        Announcer *announcer = nullptr;
        // A new progress chip, not yet shown.
        std::function<std::shared_ptr<HUDController>()> makeHUD;
        // Carries an X server event time onto the monotonic clock (the key tap's conversion).
        std::function<double(std::uint32_t serverMs, double receivedAt, bool shiftHeld)> serverTime;
    };

    // An automatic pick for the next practice menu (Show Me).
    struct AutoPick
    {
        double after = 0;
        std::optional<QString> id;
    };

    // One step of a Show Me script: a Shift key change, `delay` seconds after the previous step.
    struct ScriptStep
    {
        std::int64_t keyCode;
        std::uint64_t flags;
        double delay;
    };

    // Seconds the tour waits for: the simulated work of a practice run, a hint on screen, the
    // pause that keeps one script's virtual clock clear of the last, the automatic pick of a
    // practice menu played by Show Me, and the poll while a simulated hold tick is due.
    static constexpr double workDuration = 0.9;
    static constexpr double hintDuration = 5.0;
    static constexpr double scriptGap = 1.0;
    static constexpr double showMePickAfter = 1.2;
    static constexpr double tickPoll = 0.005;
    static constexpr double doneChipDuration = 0.65;

    WelcomeWindowController(AppServices &app, Desktop desktop, QObject *parent = nullptr);
    ~WelcomeWindowController() override;

    // Opens the tour (a fresh one when the window was closed) or brings it forward.
    void show();

    // The bottom bar and the screens.
    void continueTour();
    void skipTour();
    void showMe();
    void askForAccessibility();

    // State read by the views.
    const WelcomeDemo &demo() const { return m_demo; }
    const std::optional<DemoCoach::Hint> &hint() const { return m_hint; }
    // X keycodes held down in the tour window, as the keyboard drawing names keys.
    const QSet<std::uint16_t> &pressed() const { return m_pressed; }
    bool isKey() const { return m_isKey; }
    bool isPlaying() const { return m_isPlaying; }
    bool isWorking() const { return m_isWorking; }
    bool askedAccessibility() const { return m_askedAccessibility; }
    bool accessibilityLater() const { return m_accessibilityLater; }
    void setAccessibilityLater(bool later) { set(m_accessibilityLater, later); }
    bool signInLater() const { return m_signInLater; }
    void setSignInLater(bool later) { set(m_signInLater, later); }
    bool loginSwitch() const { return m_loginSwitch; }
    void setLoginSwitch(bool on) { set(m_loginSwitch, on); }
    QRectF textFrame() const { return m_textFrame; }
    void setTextFrame(const QRectF &frame) { set(m_textFrame, frame); }
    double titleBarHeight() const { return m_titleBarHeight; }

    bool canContinue() const;
    int finishStatus() const;
    bool isWaitingForGesture() const;
    // The practice text in y-up screen coordinates: where the tour's chips and menus go.
    ScreenRect practiceTextScreenRect() const;
    WelcomeDemo::Settings demoSettings() const;

    AppServices &app() const { return m_app; }
    QWidget *window() const { return m_window; }
    KeyboardMonitor &listener() { return *m_listener; }
    const std::optional<double> &scriptTime() const { return m_scriptTime; }
    const std::optional<AutoPick> &autoPick() const { return m_autoPick; }
    const std::optional<DemoCoach> &coach() const { return m_coach; }
    // The ready chip while a practice hold is armed.
    HUDController *readyChip() const { return m_readyChip.get(); }

    // The listener's target: a gesture recognised in the tour window or played by Show Me.
    void handleGesture(const TriggerGestureDetector::Gesture &gesture);
    // One event of the tour window.
    void handleInput(const TourInput &input);
    // The scripts Show Me plays.
    static QList<ScriptStep> script(TriggerSide side, DemoCoach::Kind kind);
    // Plays one script into the listener on the virtual clock; returns when it ended or `token`
    // was cancelled.
    QCoro::Task<> playScript(QList<ScriptStep> steps, CancelToken token);

    // Window events, from the tour window.
    void windowDidBecomeKey();
    void windowDidResignKey();
    bool windowShouldClose();
    void windowWillClose();

signals:
    // Any state the views show changed.
    void changed();
    // The screen changed: the content is rebuilt.
    void screenChanged();
    // The window was built or dropped.
    void windowChanged();

private:
    template<typename T> void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }
    void setDemo(const WelcomeDemo &demo);
    void showHint(const DemoCoach::Hint &hint);
    void clearHint();
    void screenDidChange();
    void cancelWork();
    bool applyLoginSwitch();
    void finish();
    void feedListener(std::uint32_t type, std::int64_t keyCode, std::uint64_t flags, double at);
    void trackPressed(const TourInput &input);
    void scheduleCoachTimer();
    void coachTimerFired();
    double now() const;
    void announce(const QString &text);
    void hideReadyChip();
    void startRun(TriggerSide side, WelcomeDemo::RunToken token);
    void openMenu(TriggerSide side, WelcomeDemo::RunToken token);
    void announceResult();
    QCoro::Task<> runWork(std::shared_ptr<HUDController> chip, WelcomeDemo::RunToken token,
                          CancelToken cancel);
    QCoro::Task<> runMenu(QList<Rewrite> entries, TriggerSide side, WelcomeDemo::RunToken token,
                          std::optional<AutoPick> autoPick);
    QCoro::Task<> runHintTimeout(DemoCoach::Hint hint, CancelToken token);
    QCoro::Task<> runScript(QList<ScriptStep> steps, CancelToken token);
    QCoro::Task<> runCoachTimer(double delay, CancelToken token);
    QCoro::Task<> advanceClock(double &current, double to, const CancelToken &token);

    AppServices &m_app;
    Desktop m_desktop;
    Scheduler &m_scheduler;

    WelcomeDemo m_demo;
    std::optional<DemoCoach::Hint> m_hint;
    QSet<std::uint16_t> m_pressed;
    bool m_isKey = false;
    bool m_isPlaying = false;
    bool m_isWorking = false;
    bool m_askedAccessibility = false;
    bool m_accessibilityLater = false;
    bool m_signInLater = false;
    bool m_loginSwitch = true;
    QRectF m_textFrame;
    double m_titleBarHeight = 0;

    QPointer<QWidget> m_window;
    QPointer<WelcomeView> m_hosting;
    std::unique_ptr<KeyTap> m_noTap;
    std::unique_ptr<KeyboardMonitor> m_listener;
    TourKeys m_keys;
    std::optional<DemoCoach> m_coach;
    std::optional<CancelToken> m_coachTimer;
    std::shared_ptr<HUDController> m_readyChip;
    std::optional<CancelToken> m_workTask;
    std::optional<CancelToken> m_playTask;
    std::optional<CancelToken> m_hintTask;
    bool m_loginApplied = false;
    std::optional<AutoPick> m_autoPick;
    std::optional<double> m_scriptTime;
    double m_scriptEnd = 0;
    std::int64_t m_scriptID = 0;
};
