/*
 * Drives the update window through its states by calling its show functions directly, with no
 * updater or network behind it. What the person would see is read back as heading, detail and
 * visible buttons, and what they choose is counted through the signals installChosen and
 * dismissed. One window is reused for several states within a test, so each state must also clear
 * away what the one before it showed. Because a dismissal hides the window, the tests show it
 * again before they go on.
 */
#include "Tovrik/updater/UpdateCheckWindow.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// findChildren also returns hidden buttons, so each is asked whether it is visible within the
// window. The titles are sorted, which makes the result independent of the layout; lists compared
// with it must be in sorted order too.
QStringList visibleButtons(const UpdateCheckWindow &window)
{
    QStringList titles;
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&window))
            titles.append(button->text());
    }
    titles.sort();
    return titles;
}

// Each state as the person sees it; the pictures land in the build folder to be looked at.
TEST(UpdateCheckWindow, ShowsEachStateWithItsTextsAndButtons)
{
    UpdateCheckWindow window("Tovrik");
    window.show();
    UpdateItem item;
    item.displayVersionString = "1.0.2";
    item.notes = "Corrections keep the text's line breaks.\nThe chip follows the field when it scrolls.";
    item.notesLink = QUrl("https://tovrik.app/releases/1.0.2");
    item.length = 24 * 1024 * 1024;

    // The `show` functions hold references to the window and the item, so both must outlive the
    // table. An empty detail means it is not compared, whereas an empty button list means no
    // button may be visible.
    struct State
    {
        const char *name;
        std::function<void()> show;
        QString heading;
        QString detail;
        QStringList buttons;
    };
    // The error row passes its reason in as a fragment, beginning with a small letter and without
    // a full stop; the window is expected to turn it into a sentence.
    const std::vector<State> states{
        {"checking", [&] { window.showChecking(); }, "Checking for updates…", {}, {"Cancel"}},
        {"up-to-date",
         [&] { window.showUpToDate("1.0.1"); },
         "You're up to date",
         "Tovrik 1.0.1 is the newest version available.",
         {"OK"}},
        {"found",
         [&] { window.showFound(item, "1.0.1"); },
         "A new version of Tovrik is available",
         "Tovrik 1.0.2 is available; you have 1.0.1.",
         {"Install and Relaunch", "Later"}},
        {"downloading",
         [&] { window.showDownloading(item, 9 * 1024 * 1024, item.length); },
         "Downloading Tovrik 1.0.2…",
         {},
         {"Cancel"}},
        {"installing", [&] { window.showInstalling(item); }, "Installing Tovrik 1.0.2…", {}, {}},
        {"error",
         [&] { window.showError("the update archive is not signed by Tovrik's key"); },
         "The update failed",
         "The update archive is not signed by Tovrik's key.",
         {"OK"}},
    };
    const QString folder = QStringLiteral(TOVRIK_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    for (const State &state : states) {
        SCOPED_TRACE(state.name);
        state.show();
        EXPECT_EQ(window.heading(), state.heading);
        if (!state.detail.isEmpty())
            EXPECT_EQ(window.detail(), state.detail);
        EXPECT_EQ(visibleButtons(window), state.buttons);
        // Saved after the checks, which do not stop the test when they fail, so a picture of a
        // wrong state is kept as well.
        window.grab().save(folder + "/update-window-" + state.name + ".png");
    }
}

TEST(UpdateCheckWindow, InstallOnlyWhileOfferedAndClosingDismisses)
{
    UpdateCheckWindow window("Tovrik");
    QSignalSpy install(&window, &UpdateCheckWindow::installChosen);
    QSignalSpy dismissed(&window, &UpdateCheckWindow::dismissed);
    window.show();
    window.showFound({}, "1.0.1");
    // Finds a button by its title, hidden ones included, and gives null when none has it. It
    // searches anew at each call, so no pointer is kept from one state to the next.
    const auto button = [&](const QString &title) {
        for (QPushButton *b : window.findChildren<QPushButton *>())
            if (b->text() == title)
                return b;
        return static_cast<QPushButton *>(nullptr);
    };
    button("Install and Relaunch")->click();
    EXPECT_EQ(install.count(), 1);
    // Choosing to install uses up the offer, so it is made again before Later is tried.
    window.showFound({}, "1.0.1");
    button("Later")->click();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.showUpToDate("1.0.1");
    button("OK")->click();
    // The spies count from the start of the test: Later gave the first dismissal and OK the
    // second.
    EXPECT_EQ(dismissed.count(), 2);
    // Still the one click from the beginning; neither Later nor OK may count as a wish to install.
    EXPECT_EQ(install.count(), 1);
}

// Escape leaves the window in every state, as its Later, Cancel or OK does.
TEST(UpdateCheckWindow, EscapeDismissesInEveryState)
{
    UpdateCheckWindow window("Tovrik");
    QSignalSpy dismissed(&window, &UpdateCheckWindow::dismissed);
    const std::function<void()> states[] = {
        [&] { window.showChecking(); },
        [&] { window.showFound({}, "1.0.1"); },
        [&] { window.showDownloading({}, 10, 100); },
        [&] { window.showError("the feed could not be read"); },
    };
    for (const auto &state : states) {
        // The Escape of the turn before has hidden the window, so it is shown again before the
        // next state is set.
        window.show();
        state();
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    }
    // One for each of the four states: hiding the window must not send a second dismissal on top
    // of the key's own.
    EXPECT_EQ(dismissed.count(), 4);
}

} // namespace
