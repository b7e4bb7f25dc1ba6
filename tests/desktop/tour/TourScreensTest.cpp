// Every screen of the tour as a person sees it, in the light and the dark palette and at a large
// font, written as pictures to look at. How the screens look is all these check, so the sanitizer
// build leaves them out (tests/CMakeLists.txt); the tour's behaviour runs sanitized in
// TourWindowTest.cpp.
#include "Tovrik/account/AccountController.h"
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/tour/TourFixture.h"
#include "tests/support/ClippedText.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Screen = WelcomeDemo::Screen;

// The window at rest: the screen has come in, the one before has faded out and the finish
// screen's band has played (each is an animation of the window's own).
bool atRest(const QWidget *window)
{
    const QList<QAbstractAnimation *> animations = window->findChildren<QAbstractAnimation *>();
    return std::none_of(animations.begin(), animations.end(), [](const QAbstractAnimation *animation) {
        return animation->state() == QAbstractAnimation::Running;
    });
}

// Every screen in the light and the dark palette, written as pictures for a person to look at
// (build/tour-screens/), each checked to carry its own content.
TEST(TourScreens, EveryScreenIsDrawnInBothPalettes)
{
    const QString folder = QStringLiteral(TOVRIK_BINARY_DIR "/tour-screens");
    QDir().mkpath(folder);
    const QPalette original = QApplication::palette();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        if (dark) {
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2E));
            palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
            palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x20));
            palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
            palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3E));
            palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
            QApplication::setPalette(palette);
        } else {
            QApplication::setPalette(original);
        }
        TourFixture tour(AccountController::Mode::account);
        tour.controller->show();
        ASSERT_TRUE(waitUntil([&] { return tour.controller->isKey(); }));
        QSet<QByteArray> seen;
        for (;;) {
            const Screen screen = tour.controller->demo().screen();
            // The screen's entrance and the finish screen's artwork played out.
            ASSERT_TRUE(waitUntil([&] { return atRest(tour.controller->window()); }));
            const QImage image = tour.controller->window()->grab().toImage();
            const QString name =
                QStringLiteral("%1/%2-%3.png").arg(folder, screen.rawValue(), dark ? "dark" : "light");
            EXPECT_TRUE(image.save(name));
            const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
            EXPECT_FALSE(seen.contains(bytes))
                << screen.rawValue().toStdString() << " looks like the screen before";
            seen.insert(bytes);
            if (screen == Screen::finish)
                break;
            if (screen.isPracticeStep()) {
                tour.controller->showMe();
                ASSERT_TRUE(waitUntil([&] { return tour.controller->demo().isStepDone(); }));
                ASSERT_TRUE(waitUntil([&] { return atRest(tour.controller->window()); }));
                tour.controller->window()->grab().save(
                    QStringLiteral("%1/%2-done-%3.png")
                        .arg(folder, screen.rawValue(), dark ? "dark" : "light"));
            }
            if (screen == Screen::signIn)
                tour.controller->setSignInLater(true);
            tour.controller->continueTour();
            ASSERT_NE(tour.controller->demo().screen(), screen);
        }
        EXPECT_EQ(seen.size(), 8) << "eight screens";
        tour.controller->window()->close();
    }
    QApplication::setPalette(original);
}

// Every screen at a 14 point font: nothing cut by the widgets' own font metrics, the window grown
// to hold it and resizable, pictures written for a person to look at (build/tour-screens-14pt/).
TEST(TourScreens, EveryScreenIsWholeAtA14PointFontInAWindowThatCanGrow)
{
    const QString folder = QStringLiteral(TOVRIK_BINARY_DIR "/tour-screens-14pt");
    QDir().mkpath(folder);
    const QFont original = QApplication::font();
    QFont large = original;
    large.setPointSizeF(14);
    QApplication::setFont(large);
    {
        TourFixture tour(AccountController::Mode::account);
        tour.controller->show();
        ASSERT_TRUE(waitUntil([&] { return tour.controller->isKey(); }));
        QWidget *window = tour.controller->window();
        EXPECT_LT(window->minimumWidth(), window->maximumWidth()) << "the width is fixed";
        EXPECT_LT(window->minimumHeight(), window->maximumHeight()) << "the height is fixed";
        for (;;) {
            const Screen screen = tour.controller->demo().screen();
            SCOPED_TRACE(screen.rawValue().toStdString());
            // Measured once the screen has come in (its fade gone).
            ASSERT_TRUE(waitUntil([&] {
                const QList<QWidget *> widgets = window->findChildren<QWidget *>();
                return std::none_of(widgets.begin(), widgets.end(),
                                    [](const QWidget *w) { return w->graphicsEffect(); });
            }));
            QStringList cut;
            EXPECT_TRUE(waitUntil([&] {
                cut = ClippedText::in(window);
                return cut.isEmpty();
            })) << cut.join('\n').toStdString();
            window->grab().save(QStringLiteral("%1/%2.png").arg(folder, screen.rawValue()));
            if (screen == Screen::finish)
                break;
            if (screen.isPracticeStep()) {
                // The step done, with its result line under the text.
                tour.controller->showMe();
                ASSERT_TRUE(waitUntil([&] { return tour.controller->demo().isStepDone(); }));
                EXPECT_TRUE(waitUntil([&] {
                    cut = ClippedText::in(window);
                    return cut.isEmpty();
                })) << "done: "
                    << cut.join('\n').toStdString();
            }
            if (screen == Screen::signIn)
                tour.controller->setSignInLater(true);
            tour.controller->continueTour();
            ASSERT_NE(tour.controller->demo().screen(), screen);
        }
        // The user makes it larger than it opened: it takes the size.
        const QSize larger = window->size() + QSize(120, 80);
        window->resize(larger);
        EXPECT_TRUE(waitUntil([&] { return window->size() == larger; }));
        window->close();
    }
    QApplication::setFont(original);
}

} // namespace
