#pragma once
// The desk most main-road tests start from: a target window with a text selected whole in one of
// its fields and focused, the program running beside it, and XTest's keys for the user's hands.
#include "MainRoad.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"

#include <gtest/gtest.h>

#include <memory>

struct Desk
{
    std::unique_ptr<TargetWindow> target;
    std::unique_ptr<MainRoad> road;
    XTestKeys keys;
    // When set, the program must quit as it does for the user and say nothing of a memory error, a
    // leak or undefined behaviour on the way out (in the sanitizer build; elsewhere there is
    // nothing to say).
    bool checkQuit = false;

    ~Desk()
    {
        if (!road || !checkQuit)
            return;
        // The leak check at exit takes a while in the sanitizer build.
        EXPECT_TRUE(road->stopProgram(60000)) << "the program did not quit on SIGTERM";
        const QString log = road->programLog();
        for (const char *report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            EXPECT_FALSE(log.contains(QLatin1String(report))) << log.toStdString();
    }

    // A `toolkit` window with `text` selected whole in its `field`, focused, and the program
    // started with `options`; null, with the failure added, when either does not start.
    static std::unique_ptr<Desk> setUp(TargetWindow::Toolkit toolkit, const QString &text,
                                       const MainRoad::Options &options = {},
                                       const QString &field = QStringLiteral("line"))
    {
        auto desk = std::make_unique<Desk>();
        QString error;
        desk->target = TargetWindow::launch(toolkit, &error);
        if (!desk->target) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        desk->road = MainRoad::start(options, &error);
        if (!desk->road) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        EXPECT_TRUE(desk->keys.ok());
        EXPECT_TRUE(desk->target->activate());
        EXPECT_TRUE(desk->target->focus(field));
        EXPECT_TRUE(desk->target->setText(field, text));
        EXPECT_TRUE(desk->target->select(field, 0, int(text.size())));
        EXPECT_TRUE(waitUntil([&] { return desk->target->field(field).focused; }));
        return desk;
    }
};
