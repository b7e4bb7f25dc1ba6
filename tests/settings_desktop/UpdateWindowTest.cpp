// The update window as a screen-reader and keyboard user meets it: a dialog named by its title,
// Tab through it in the order it reads, Escape to leave it.
#include "DesktopWait.h"
#include "KeyboardFocus.h"
#include "SettingsHost.h"
#include "XTestKeys.h"

#include <gtest/gtest.h>

namespace {

// X keycodes of Tab and Escape.
constexpr unsigned tabKey = 23, escapeKey = 9;

void tap(XTestKeys &keys, unsigned keycode)
{
    keys.key(keycode, true);
    keys.key(keycode, false);
}

QString focusedName(const Element &root)
{
    return ScreenReader::find(root, [](const Element &e) { return e.isFocused(); }).name();
}

TEST(UpdateWindow, ADialogThatTabsInTheOrderItReadsAndEscapeLeaves)
{
    QString error;
    auto host = SettingsHost::launch({}, &error);
    ASSERT_TRUE(host) << error.toStdString();
    const QList<QByteArray> opened = host->command("update").split(' ');
    ASSERT_EQ(opened.value(0), "opened");
    const unsigned long window = opened.value(2).toULong();

    Element dialog;
    ASSERT_TRUE(waitUntil([&] {
        dialog = ScreenReader::find(host->window(), [](const Element &e) {
            return e.roleName() == "dialog" && e.name() == "Software Update";
        });
        return bool(dialog);
    })) << host->names().join('\n').toStdString();
    EXPECT_TRUE(ScreenReader::named(dialog, "A new version of Tovrik is available"));

    // The keys reach the window once the X server sends them there.
    ASSERT_TRUE(waitUntil([&] { return keyboardFocusIn(window); }));
    XTestKeys keys;
    ASSERT_TRUE(keys.ok());
    // From wherever the focus starts, each Tab goes to the next stop as the eye reads: the notes,
    // then the buttons from left to right, then round again.
    const QStringList order{"Release notes", "Later", "Install and Relaunch"};
    QString now = focusedName(dialog);
    QStringList visited;
    for (int step = 0; step < 4; ++step) {
        const QString before = now;
        tap(keys, tabKey);
        ASSERT_TRUE(waitUntil([&] { return (now = focusedName(dialog)) != before && !now.isEmpty(); }))
            << "Tab did not move on from \"" << before.toStdString() << "\"";
        visited << now;
    }
    for (qsizetype i = 1; i < visited.size(); ++i) {
        const qsizetype at = order.indexOf(visited[i - 1]);
        ASSERT_GE(at, 0) << visited[i - 1].toStdString();
        EXPECT_EQ(visited[i], order[(at + 1) % order.size()]) << visited.join(" → ").toStdString();
    }

    tap(keys, escapeKey);
    EXPECT_TRUE(host->said("dismissed"));
    EXPECT_TRUE(waitUntil([&] { return !ScreenReader::named(host->window(), "Software Update", "dialog"); }));
}

} // namespace
