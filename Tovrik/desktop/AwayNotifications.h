#pragma once

#include <functional>

// The desktop's signs that the person has stepped away. Each observer is called on the main
// thread whenever its notification arrives, until it is removed.
class AwayNotifications
{
public:
    enum class Name {
        displaysSlept,         // the machine is about to sleep (logind PrepareForSleep)
        sessionResignedActive, // another session took the seat (logind session Active false)
        screenLocked,          // the screen was locked (logind session Lock, LockedHint true)
        screenSaverStarted,    // XScreenSaver notify, org.freedesktop.ScreenSaver ActiveChanged
    };
    using Token = int;

    virtual ~AwayNotifications() = default;
    virtual Token addObserver(Name name, std::function<void()> block) = 0;
    virtual void removeObserver(Token token) = 0;
};
