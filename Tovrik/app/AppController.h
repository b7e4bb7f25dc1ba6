#pragma once

#include "Tovrik/desktop/AccessibilityText.h"
#include "Tovrik/pipeline/Rewriter.h"
#include "TovrikCore/app/InfoDictionary.h"
#include "TovrikCore/model/TovrikServerModel.h"

#include <QObject>
#include <QTimer>

#include <memory>

class Account;
class AccountController;
class AccessibleAnnouncer;
class AtspiAccessibility;
class CallbackChannel;
class ClientMetrics;
class KeyboardMonitor;
class Preferences;
class QtPasteboard;
class QtScreenLayout;
class SignInSession;
class X11FrontApplication;
class X11KeyPoster;
class X11KeyTap;

// The root object: creates every long-lived object in a fixed order, wires them together, and at
// the end of launching starts the account, the Shift-key tap (or a poll that waits until the
// desktop allows it) and nothing else. Main thread only.
class AppController : public QObject
{
    Q_OBJECT
public:
    explicit AppController(InfoDictionary info, QObject *parent = nullptr);
    ~AppController() override;

    void start();
    // Gives the metrics half a second to send what they hold; called once, at quit.
    void prepareToQuit();

    bool hasAccessibility() const { return m_hasAccessibility; }
    Preferences &preferences() { return *m_preferences; }
    AccountController &account() { return *m_account; }
    Rewriter<AccessibilityText> &rewriter() { return *m_rewriter; }
    KeyboardMonitor &monitor() { return *m_monitor; }
    // Where the chip hangs its spoken texts, so assistive technologies read them.
    QObject *speaker() const { return m_speaker.get(); }

signals:
    void hasAccessibilityChanged(bool granted);

private:
    void setHasAccessibility(bool granted);
    void pollPermission();
    void handleGesture(const TriggerGestureDetector::Gesture &gesture);
    void handleTriggerDown();
    std::shared_ptr<HUDController> makeHUD();

    InfoDictionary m_info;
    bool m_hasAccessibility = false;
    std::unique_ptr<QObject> m_speaker;

    // The desktop layer.
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::unique_ptr<X11KeyTap> m_keyTap;
    std::unique_ptr<X11KeyPoster> m_keyPoster;
    std::unique_ptr<X11FrontApplication> m_front;
    std::unique_ptr<QtPasteboard> m_pasteboard;
    std::unique_ptr<QtScreenLayout> m_screens;
    std::unique_ptr<AccessibleAnnouncer> m_announcer;
    std::unique_ptr<Clipboard> m_clipboard;

    std::unique_ptr<KeyboardMonitor> m_monitor;
    std::unique_ptr<Preferences> m_preferences;
    std::optional<TovrikServerModel::Configuration> m_configuration;
    std::shared_ptr<Account> m_accountObject;
    std::unique_ptr<CallbackChannel> m_callbacks;
    std::unique_ptr<SignInSession> m_signIn;
    std::unique_ptr<TovrikServerModel> m_model;
    std::unique_ptr<AccountController> m_account;
    std::unique_ptr<ClientMetrics> m_metrics;
    std::unique_ptr<AccessibilityText> m_access;
    std::unique_ptr<Rewriter<AccessibilityText>> m_rewriter;
    std::unique_ptr<QTimer> m_permissionPoll;
};
