/*
 * Wires a WelcomeWindowController to its services and desktop so that a test can drive it and then
 * look at the preferences, the spoken texts and the count of trust requests. Members are declared
 * in the order they depend on each other: the controller comes last, so it is built from finished
 * objects and destroyed before them.
 */
#pragma once
// A tour controller over the real desktop layer of the test's session, with preferences in a
// folder of its own, no server, launch at login in a private autostart folder, and the spoken
// texts recorded.
#include "Tovrik/account/AccountController.h"
#include "Tovrik/desktop/fake/FakeAnnouncer.h"
#include "Tovrik/desktop/x11/QtScreenLayout.h"
#include "Tovrik/desktop/x11/ServerClock.h"
#include "Tovrik/hud/HUDController.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/shell/Updates.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

struct TourFixture
{
    // Only the unconfigured mode goes without a server URL; any other mode gets a local one.
    explicit TourFixture(AccountController::Mode mode = AccountController::Mode::unconfigured)
        : account(mode, nullptr, nullptr,
                  mode == AccountController::Mode::unconfigured
                      ? std::nullopt
                      : std::optional<QUrl>(QUrl("http://127.0.0.1:9")),
                  [](const QUrl &) { return true; })
    {
    }

    // Must stay first: the preferences and the login item take their paths from it while they are
    // being built, and the folder is removed only after they are gone.
    QTemporaryDir home;
    Preferences preferences{std::make_shared<UserDefaults>(preferencesFile()),
                            Preferences::Locales{{QStringLiteral("en-US")}, QStringLiteral("en")}};
    AccountController account;
    LoginItem loginItem{LoginItem::Location{QCoreApplication::applicationFilePath(), home.path()}};
    AccessibilityGrant accessibility{true};
    Updates updates{InfoDictionary()};
    int trustRequests = 0;
    // The callback keeps a pointer to this fixture, so the fixture must stay where it was built.
    AppServices services{preferences, account, loginItem, accessibility, updates, [this] { ++trustRequests; },
                         [] {},       [] {}};
    QtScreenLayout screens;
    FakeAnnouncer announcer;
    ServerClock serverClock;
    std::unique_ptr<WelcomeWindowController> controller = std::make_unique<WelcomeWindowController>(
        services, Scheduler::system(),
        WelcomeWindowController::Desktop{
            &screens, &announcer,
            [this] {
                // The HUD shares the fixture's screens and announcer, so what it announces lands
                // in the same record as the tour's own texts.
                return HUDController::make({&screens, &announcer, &Scheduler::system(),
                                            ChipLook::fromDesktop(), [] { return currentLining; }});
            },
            [this](std::uint32_t ms, double at, bool held) { return serverClock.toUptime(ms, at, held); }});

    QString preferencesFile() const { return home.filePath(QStringLiteral("preferences.json")); }
};
