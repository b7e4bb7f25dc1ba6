#pragma once

#include "Tovrik/pipeline/Rewriter.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/textaccess/AccessibilityText.h"
#include "TovrikCore/app/InfoDictionary.h"
#include "TovrikCore/model/TovrikServerModel.h"

#include <QObject>

#include <memory>

class Account;
class AccountController;
class AccessibleAnnouncer;
class AccessibilityQuestion;
class X11Compositing;
class AtspiAccessibility;
class CallbackChannel;
class ClientMetrics;
class DesktopAppearance;
class KeyboardMonitor;
class LoginItem;
class Preferences;
class QtPasteboard;
class QtScreenLayout;
class QWidget;
class SettingsOpener;
class SignInSession;
class TrayIcon;
class Updates;
class IdleTime;
class AwayNotifications;
class X11FrontApplication;
class X11KeyPoster;
class X11KeyTap;
class TourGate;
class WelcomeWindowController;

// The root object: creates every long-lived object in a fixed order, wires them together, and at
// the end of launching starts the account, the Shift-key tap (through the accessibility grant,
// which waits for the desktop's permission when it must), the tray icon and, on a first run, the
// tour. It decides nothing itself: the grant owns the wait for the tap, the tour gate the tour and
// its hold on the Shift keys, the rewriter the warm-up. Main thread only.
//
// The teardown is written out in the destructor, in the order that keeps every borrower ahead of
// what it borrows; a new member goes there too.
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

    // Opens the settings window (a new one unless it is open) and brings it to the front.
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
    std::shared_ptr<HUDController> makeHUD();
    std::unique_ptr<WelcomeWindowController> makeWelcome();

    InfoDictionary m_info;
    std::unique_ptr<QObject> m_speaker;

    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<IdleTime> m_idleTime;
    std::unique_ptr<AwayNotifications> m_away;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<AccessibilityGrant> m_accessibilityGrant;

    // The desktop layer.
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::unique_ptr<AccessibilityQuestion> m_trustQuestion;
    std::unique_ptr<DesktopAppearance> m_appearance;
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

    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<TourGate> m_tour;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<SettingsOpener> m_settings;
};
