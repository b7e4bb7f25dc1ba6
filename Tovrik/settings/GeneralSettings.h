#pragma once

#include "Tovrik/settings/Form.h"

#include <functional>

class AccessibilityGrant;
class LoginItem;
class Preferences;
class RunningApplications;
class TurnOffInSection;

// Launch at login: the switch, the approval row while the desktop has switched our entry off, and
// the last failure under it.
class LaunchAtLoginSection : public FormSection
{
    Q_OBJECT
public:
    explicit LaunchAtLoginSection(LoginItem &loginItem, QWidget *parent = nullptr);

private:
    void showStatus();

    LoginItem &m_loginItem;
    QWidget *m_approval;
};

// The Accessibility permission: "Allowed" or "Not allowed" with the button that asks for it.
class AccessibilityRow : public QWidget
{
    Q_OBJECT
public:
    AccessibilityRow(bool isGranted, std::function<void()> requestTrust, QWidget *parent = nullptr);
};

// The General tab: launch at login, the lining, "Turn off in", the Accessibility permission, the
// tour and the version.
class GeneralSettings : public Form
{
    Q_OBJECT
public:
    struct Inputs
    {
        Preferences &preferences;
        LoginItem &loginItem;
        AccessibilityGrant &accessibility;
        RunningApplications *running;
        QString version;
        std::function<void()> showWelcome;
        std::function<void()> requestTrust;
    };
    explicit GeneralSettings(Inputs inputs, QWidget *parent = nullptr);

    TurnOffInSection *turnOffIn() const { return m_turnOffIn; }

private:
    void showAccessibility();

    Inputs m_inputs;
    FormSection *m_permissions;
    TurnOffInSection *m_turnOffIn;
};
