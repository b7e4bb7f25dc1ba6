// The XTest key poster against real target windows: the window must receive exactly the stroke the
// application calls for, and a paste must deliver the clipboard into the field.
#include "DesktopWait.h"
#include "TargetWindow.h"

#include "Tovrik/desktop/EditKeyStroke.h"
#include "Tovrik/desktop/x11/X11KeyPoster.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PosterCase
{
    const char *name;
    TargetWindow::Toolkit toolkit;
    EditKey key;
    const char *appIdentifier;
    const char *expectedKey; // as the target window logs it
};

void PrintTo(const PosterCase &c, std::ostream *os)
{
    *os << c.name;
}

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
    EXPECT_TRUE(QCoro::waitFor(poster.post(c.key, QString::fromUtf8(c.appIdentifier))));
    EXPECT_TRUE(waitUntil([&] { return target->keys().contains(c.expectedKey); }))
        << "keys seen: " << target->keys().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Strokes, KeyPosterTest,
                         ::testing::Values(PosterCase{"QtCopy", TargetWindow::Toolkit::Qt, EditKey::copy,
                                                      "tovrik-qt-target", "Ctrl+C"},
                                           PosterCase{"QtPasteAsInATerminal", TargetWindow::Toolkit::Qt,
                                                      EditKey::paste, "org.gnome.Terminal", "Ctrl+Shift+V"},
                                           PosterCase{"GtkCopy", TargetWindow::Toolkit::Gtk, EditKey::copy,
                                                      "Tovrik-gtk-target", "Ctrl+C"}),
                         [](const auto &info) { return std::string(info.param.name); });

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

TEST(EditKeyStroke, TerminalsCopyAndPasteWithShift)
{
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::copy, "org.kde.konsole"),
              (EditKeyStroke{'c', true, true}));
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::paste, "ALACRITTY"), (EditKeyStroke{'v', true, true}));
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::paste, "org.gnome.TextEditor"),
              (EditKeyStroke{'v', true, false}));
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::copy, ""), (EditKeyStroke{'c', true, false}));
}

} // namespace
