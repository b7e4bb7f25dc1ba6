#pragma once

#include "Tovrik/pipeline/Rewriter.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/textaccess/AccessibilityText.h"
#include "TovrikCore/app/InfoDictionary.h"
#include "TovrikCore/model/TovrikServerModel.h"

#include <QObject>
#include <QTimer>

#include <memory>

class Account;
class AccountController;
class AccessibleAnnouncer;
class AccessibilityQuestion;
class X11Compositing;
class AtspiAccessibility;
class CallbackChannel;
class ClientMetrics;
class DesktopColorScheme;
class KeyboardMonitor;
class LoginItem;
class Preferences;
class QtPasteboard;
class QtScreenLayout;
class QWidget;
class SignInSession;
class TrayIcon;
class Updates;
class IdleTime;
class AwayNotifications;
class X11FrontApplication;
class X11KeyPoster;
class X11KeyTap;
class WelcomeWindowController;

// The root object: creates every long-lived object in a fixed order, wires them together, and at
// the end of launching starts the account, the Shift-key tap (or a poll that waits until the
// desktop allows it) and the tray icon. Main thread only.
//
// The welcome tour is made on first use; the first start opens it, and while its window is active
// the program's own gesture callbacks step aside, since the tour hears the Shift keys itself.
class AppController : public QObject
{
    Q_OBJECT
public:
    // `channel` is this program's claim on the display: later starts and sign-in callbacks
    // arrive through it.
    AppController(InfoDictionary info, CallbackChannel &channel, QObject *parent = nullptr);
    ~AppController() override;

    void start();
    // Gives the metrics half a second to send what they hold; called once, at quit.
    void prepareToQuit();

    // Opens the settings window, made on first use, and brings it to the front.
    void showSettings();
    // Opens the welcome tour.
    void showWelcome();
    // The welcome tour's controller, made on first use and kept; reading it has no other effect.
    WelcomeWindowController &welcome();
    // A second start of the program on this display handed over to this one.
    void handOver();

    bool hasAccessibility() const { return m_accessibilityGrant->hasAccessibility(); }
    AccessibilityGrant &accessibilityGrant() { return *m_accessibilityGrant; }
    // What the windows are handed.
    AppServices &services() { return *m_services; }
    Preferences &preferences() { return *m_preferences; }
    AccountController &account() { return *m_account; }
    LoginItem &loginItem() { return *m_loginItem; }
    Updates &updates() { return *m_updates; }
    Rewriter<AccessibilityText> &rewriter() { return *m_rewriter; }
    KeyboardMonitor &monitor() { return *m_monitor; }
    // Where the chip hangs its spoken texts, so assistive technologies read them.
    QObject *speaker() const { return m_speaker.get(); }

private:
    void pollPermission();
    void handleGesture(const TriggerGestureDetector::Gesture &gesture);
    void handleTriggerDown();
    std::shared_ptr<HUDController> makeHUD();
    // The tour window exists and is the active window: the tour hears the Shift keys itself.
    bool isTourActive() const;
    std::unique_ptr<QWidget> makeSettings();

    InfoDictionary m_info;
    std::unique_ptr<QObject> m_speaker;

    std::unique_ptr<LoginItem> m_loginItem;
    // Before the updates owner, which observes them until it goes.
    std::unique_ptr<IdleTime> m_idleTime;
    std::unique_ptr<AwayNotifications> m_away;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<AccessibilityGrant> m_accessibilityGrant;

    // The desktop layer.
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    // After the service it switches on, so its question goes first.
    std::unique_ptr<AccessibilityQuestion> m_trustQuestion;
    std::unique_ptr<DesktopColorScheme> m_colorScheme;
    std::unique_ptr<X11KeyTap> m_keyTap;
    std::unique_ptr<X11KeyPoster> m_keyPoster;
    std::unique_ptr<X11FrontApplication> m_front;
    std::unique_ptr<QtPasteboard> m_pasteboard;
    std::unique_ptr<QtScreenLayout> m_screens;
    std::unique_ptr<AccessibleAnnouncer> m_announcer;
    std::unique_ptr<X11Compositing> m_compositing;
    std::shared_ptr<ChipWindows> m_chipWindows;
    std::unique_ptr<Clipboard> m_clipboard;

    std::unique_ptr<KeyboardMonitor> m_monitor;
    std::unique_ptr<Preferences> m_preferences;
    std::optional<TovrikServerModel::Configuration> m_configuration;
    std::shared_ptr<Account> m_accountObject;
    CallbackChannel &m_callbacks;
    std::unique_ptr<SignInSession> m_signIn;
    std::unique_ptr<TovrikServerModel> m_model;
    std::unique_ptr<AccountController> m_account;
    std::unique_ptr<ClientMetrics> m_metrics;
    std::unique_ptr<AccessibilityText> m_access;
    std::unique_ptr<Rewriter<AccessibilityText>> m_rewriter;
    std::unique_ptr<QTimer> m_permissionPoll;

    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<WelcomeWindowController> m_welcome;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<QWidget> m_settings;
};
