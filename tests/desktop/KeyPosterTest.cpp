// The XTest key poster against real target windows: the window must receive exactly the stroke the
// application calls for, and a paste must deliver the clipboard into the field.
#include "DesktopWait.h"
#include "RowName.h"
#include "TargetWindow.h"
#include "XTestKeys.h"

#include "Tovrik/desktop/x11/X11KeyPoster.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PosterCase
{
    const char *name;
    TargetWindow::Toolkit toolkit;
    EditKey key;
    const char *appIdentifier;
    const char *expectedKey; // as the target window logs it; "" for none
};

using Rows::PrintTo;

class KeyPosterTest : public ::testing::TestWithParam<PosterCase>
{
};

TEST_P(KeyPosterTest, TheFocusedWindowReceivesTheApplicationsStroke)
{
    const PosterCase &c = GetParam();
    QString error;
    auto target = TargetWindow::launch(c.toolkit, &error);
    ASSERT_TRUE(target) << error.toStdString();
    ASSERT_TRUE(target->activate());
    ASSERT_TRUE(target->focus("line"));
    ASSERT_TRUE(waitUntil([&] { return target->field("line").focused; }));

    X11KeyPoster poster(Scheduler::system());
    const bool terminal = !*c.expectedKey;
    EXPECT_EQ(QCoro::waitFor(poster.post(c.key, QString::fromUtf8(c.appIdentifier))), !terminal);
    if (terminal) {
        // Nothing reaches the window: a key posted now arrives before any stroke could have.
        EXPECT_TRUE(QCoro::waitFor(poster.post(EditKey::copy, QString())));
        // The probe's own Control may be seen alone before its C; only whole strokes count.
        const auto strokes = [&] {
            QStringList seen = target->keys();
            seen.removeIf([](const QString &key) { return key.endsWith(QStringLiteral("Control")); });
            return seen;
        };
        EXPECT_TRUE(waitUntil([&] { return strokes() == QStringList{"Ctrl+C"}; }))
            << "keys seen: " << target->keys().join(' ').toStdString();
        return;
    }
    EXPECT_TRUE(waitUntil([&] { return target->keys().contains(c.expectedKey); }))
        << "keys seen: " << target->keys().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Strokes, KeyPosterTest,
                         ::testing::Values(PosterCase{"QtCopy", TargetWindow::Toolkit::Qt, EditKey::copy,
                                                      "tovrik-qt-target", "Ctrl+C"},
                                           // A terminal gets no stroke at all ("" below).
                                           PosterCase{"QtAsATerminalGetsNothing", TargetWindow::Toolkit::Qt,
                                                      EditKey::copy, "XTerm", ""},
                                           PosterCase{"GtkCopy", TargetWindow::Toolkit::Gtk, EditKey::copy,
                                                      "Tovrik-gtk-target", "Ctrl+C"}),
                         RowName());

TEST(KeyPoster, PasteDeliversTheClipboardIntoTheSelection)
{
    for (auto toolkit : {TargetWindow::Toolkit::Qt, TargetWindow::Toolkit::Gtk}) {
        SCOPED_TRACE(toolkit == TargetWindow::Toolkit::Qt ? "Qt" : "GTK");
        QString error;
        auto target = TargetWindow::launch(toolkit, &error);
        ASSERT_TRUE(target) << error.toStdString();
        ASSERT_TRUE(target->activate());
        ASSERT_TRUE(target->setText("line", QString::fromUtf8("Hi \U0001F600 there")));
        ASSERT_TRUE(target->focus("line"));
        ASSERT_TRUE(target->select("line", 6, 5)); // "there", after the emoji's two UTF-16 units
        const QString pasted = QString::fromUtf8("w\u00F6rld \U0001D11E");
        QGuiApplication::clipboard()->setText(pasted);

        X11KeyPoster poster(Scheduler::system());
        ASSERT_TRUE(QCoro::waitFor(poster.post(EditKey::paste, target->expectedIdentifier())));
        const QString expected = QString::fromUtf8("Hi \U0001F600 ") + pasted;
        EXPECT_TRUE(waitUntil([&] { return target->field("line").text == expected; }))
            << target->field("line").text.toStdString();
    }
}

TEST(KeyPoster, WaitsUntilTheUsersModifiersAreUp)
{
    QString error;
    auto target = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    ASSERT_TRUE(target) << error.toStdString();
    ASSERT_TRUE(target->activate());
    ASSERT_TRUE(target->focus("line"));
    ASSERT_TRUE(waitUntil([&] { return target->field("line").focused; }));
    XTestKeys user;
    ASSERT_TRUE(user.ok());
    X11KeyPoster poster(Scheduler::system());

    // Shift still held from the gesture: the stroke waits for its release instead of becoming
    // Ctrl+Shift+C.
    user.key(62, true);
    QTimer::singleShot(200, [&] { user.key(62, false); });
    EXPECT_TRUE(QCoro::waitFor(poster.post(EditKey::copy, target->expectedIdentifier())));
    EXPECT_TRUE(waitUntil([&] { return target->keys().contains("Ctrl+C"); }));
    EXPECT_FALSE(target->keys().contains("Ctrl+Shift+C"));

    // A modifier held past the wait: nothing is posted at all.
    user.key(37, true); // Control
    EXPECT_FALSE(QCoro::waitFor(poster.post(EditKey::paste, target->expectedIdentifier())));
    user.key(37, false);
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(target->keys().join(' ').contains("V")) << target->keys().join(' ').toStdString();
}

} // namespace
