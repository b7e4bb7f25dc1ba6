#pragma once

#include <functional>

class AccessibilityGrant;
class AccountController;
class LoginItem;
class Preferences;
class Updates;

// What the application's windows (the settings window, the tour, the tray menu) are handed: the
// long-lived objects they observe and the few actions they may ask of the application. The
// application controller owns every one of them for the life of the program.
struct AppServices
{
    Preferences &preferences;
    AccountController &account;
    LoginItem &loginItem;
    AccessibilityGrant &accessibility;
    Updates &updates;
    // Asks the desktop for the accessibility switch (the prompt and the settings it lives in).
    std::function<void()> requestTrust;
    // Opens the settings window (a new one unless it is open) and brings it to the front.
    std::function<void()> showSettings;
    // Opens the welcome tour, made on first use.
    std::function<void()> showWelcome;
};
