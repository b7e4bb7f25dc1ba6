#pragma once

#include "Tovrik/account/AccountController.h"
#include "Tovrik/desktop/KeyTap.h"
#include "Tovrik/pipeline/KeyboardMonitor.h"
#include "Tovrik/tour/FinishStatus.h"
#include "Tovrik/tour/TourKeys.h"
#include "TovrikCore/geometry/ScreenGeometry.h"
#include "TovrikCore/tour/DemoCoach.h"
#include "TovrikCore/tour/WelcomeDemo.h"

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
class PracticeRuns;
class Scheduler;
class ScreenLayout;
class ShowMePlayer;
class TourCoach;
class WelcomeView;
struct AppServices;

// The welcome tour's window and the state its screens read: the tour state, the keys held in the
// window, the accessibility request, the launch-at-login switch and the moves between screens. It
// feeds the window's own events to the tour's Shift-gesture listener (the program's key tap is not
// involved, so practice gestures act on the practice text and nowhere else) and to the coach; the
// coach (`TourCoach`), the Show Me player (`ShowMePlayer`) and the practice runs (`PracticeRuns`)
// are its parts. `changed` tells the views to redraw. Main thread only.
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

    // `scheduler`: the tour's clock and every wait of the tour (hints, runs, Show Me).
    WelcomeWindowController(AppServices &app, Scheduler &scheduler, Desktop desktop,
                            QObject *parent = nullptr);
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
    const std::optional<DemoCoach::Hint> &hint() const;
    // X keycodes held down in the tour window, as the keyboard drawing names keys.
    const QSet<std::uint16_t> &pressed() const { return m_pressed; }
    bool isKey() const { return m_isKey; }
    bool isPlaying() const;
    bool isWorking() const;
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
    FinishStatus finishStatus() const;
    static FinishStatus finishStatus(AccountController::Mode mode, const Account::State &state);
    bool isWaitingForGesture() const;
    // The practice text in y-up screen coordinates: where the tour's chips and menus go.
    ScreenRect practiceTextScreenRect() const;
    WelcomeDemo::Settings demoSettings() const;

    AppServices &app() const { return m_app; }
    const Desktop &desktop() const { return m_desktop; }
    QWidget *window() const { return m_window; }
    const KeyboardMonitor &listener() const { return *m_listener; }
    TourCoach &coach() const { return *m_coach; }
    ShowMePlayer &showMePlayer() const { return *m_player; }
    PracticeRuns &practiceRuns() const { return *m_runs; }

    // The practice runs and menus change the tour state through here.
    void setDemo(const WelcomeDemo &demo);
    // Speaks a text to screen readers.
    void announce(const QString &text);
    // One event of the tour window.
    void handleInput(const TourInput &input);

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
    void screenDidChange();
    void cancelWork();
    bool applyLoginSwitch();
    void finish();
    void trackPressed(const TourInput &input);
    void showLateHint(const DemoCoach::Hint &hint);

    AppServices &m_app;
    Scheduler &m_scheduler;
    Desktop m_desktop;

    WelcomeDemo m_demo;
    QSet<std::uint16_t> m_pressed;
    bool m_isKey = false;
    bool m_askedAccessibility = false;
    bool m_accessibilityLater = false;
    bool m_signInLater = false;
    bool m_loginSwitch = true;
    bool m_loginApplied = false;
    QRectF m_textFrame;
    double m_titleBarHeight = 0;

    QPointer<QWidget> m_window;
    QPointer<WelcomeView> m_hosting;
    TourKeys m_keys;
    // Declared in the order they are made: the listener first, since the player feeds it and the
    // runs are its gestures' target; destroyed the other way round.
    std::unique_ptr<KeyTap> m_noTap;
    std::unique_ptr<KeyboardMonitor> m_listener;
    std::unique_ptr<TourCoach> m_coach;
    std::unique_ptr<ShowMePlayer> m_player;
    std::unique_ptr<PracticeRuns> m_runs;
};
