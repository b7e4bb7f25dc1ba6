// The tour window's look in a real X session: one woven band that follows the lining, a leaving
// screen that fades, symbols that follow a switch between light and dark, the title bar that does
// not repeat the heading, the practice text in the desktop's selection colours, and a focus ring
// on the lining-filled Continue button that a keyboard user can see.
#include "Tovrik/shell/DesktopPalette.h"
#include "Tovrik/tour/TourSymbol.h"
#include "Tovrik/tour/WelcomeHero.h"
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/tour/TourFixture.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Screen = WelcomeDemo::Screen;

// The contrast ratio of two colours, as accessibility guidelines measure it (1 to 21).
double contrast(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int pixelsNear(const QImage &image, QColor colour, int tolerance = 6)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += near(image.pixelColor(x, y), colour, tolerance);
    return count;
}

QColor rgb(RGB value)
{
    return QColor::fromRgbF(float(value.red()), float(value.green()), float(value.blue()));
}

// Every animation on the window has played out: no screen is fading in or out.
bool settled(QWidget *window)
{
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    return std::none_of(widgets.begin(), widgets.end(), [](const QWidget *w) { return w->graphicsEffect(); });
}

QList<WelcomeHero *> heroes(QWidget *window)
{
    QList<WelcomeHero *> shown;
    for (WelcomeHero *hero : window->findChildren<WelcomeHero *>())
        if (hero->isVisible())
            shown << hero;
    return shown;
}

// Restores the program's palette however a case ends.
struct PaletteGuard
{
    QPalette original = QApplication::palette();
    ~PaletteGuard() { QApplication::setPalette(original); }
};

class TourLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tour = std::make_unique<TourFixture>(AccountController::Mode::account);
        tour->controller->show();
        ASSERT_TRUE(waitUntil([&] { return tour->controller->isKey() && settled(window()); }));
    }
    void TearDown() override
    {
        if (QWidget *w = tour->controller->window())
            w->close();
        tour.reset();
    }

    QWidget *window() { return tour->controller->window(); }
    WelcomeView *view() { return window()->findChild<WelcomeView *>(); }
    // Forward to `screen`, completing the practice steps on the way.
    void goTo(Screen screen)
    {
        WelcomeWindowController &controller = *tour->controller;
        while (controller.demo().screen() != screen) {
            const Screen before = controller.demo().screen();
            if (before.isPracticeStep() && !controller.demo().isStepDone()) {
                controller.showMe();
                ASSERT_TRUE(
                    waitUntil([&] { return controller.demo().isStepDone() && !controller.isPlaying(); }));
            }
            if (before == Screen::signIn)
                controller.setSignInLater(true);
            controller.continueTour();
            ASSERT_NE(controller.demo().screen(), before);
        }
        ASSERT_TRUE(waitUntil([&] { return settled(window()); }));
    }

    std::unique_ptr<TourFixture> tour;
    PaletteGuard palette;
};

TEST_F(TourLookTest, TheWelcomeAndFinishScreensDrawOneBandThatTakesANewLiningAtOnce)
{
    for (const Screen screen : {Screen::welcome, Screen::finish}) {
        SCOPED_TRACE(screen.rawValue().toStdString());
        goTo(screen);
        ASSERT_EQ(heroes(window()).size(), 1);
        for (const Lining lining : {Lining::oxblood, Lining::racingGreen}) {
            tour->preferences.setLining(lining);
            const QList<WelcomeHero *> shown = heroes(window());
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown.first()->state().lining.rawValue().toStdString(),
                      lining.rawValue().toStdString());
        }
    }
}

TEST_F(TourLookTest, TheLeavingScreenFadesOutWhileTheNextComesIn)
{
    // The content above the bottom bar, whose buttons change with the screen at once.
    auto content = [&] {
        const QImage image = window()->grab().toImage();
        return image.copy(0, 0, image.width(), image.height() / 2);
    };
    auto share = [](const QImage &a, const QImage &b) {
        const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
        int same = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                same += near(a.pixelColor(x, y), b.pixelColor(x, y), 12);
        return double(same) / (std::max(a.width(), b.width()) * std::max(a.height(), b.height()));
    };
    const QImage welcome = content();
    tour->controller->continueTour();
    // Before the event loop has run a frame the welcome screen still shows, whole.
    EXPECT_GT(share(content(), welcome), 0.97);
    ASSERT_TRUE(waitUntil([&] { return settled(window()); }));
    EXPECT_LT(share(content(), welcome), 0.9) << "the step never replaced the welcome screen";
}

TEST_F(TourLookTest, TheLeadingSymbolTakesTheLiningsColourForLightAndDark)
{
    goTo(Screen::accessibility);
    TourSymbolView *symbol = nullptr;
    // TourSymbolView has no meta-object of its own, so findChildren<TourSymbolView *> would hand
    // back every widget; its type is told apart by dynamic_cast.
    for (QWidget *child : window()->findChildren<QWidget *>()) {
        auto *candidate = dynamic_cast<TourSymbolView *>(child);
        if (candidate && candidate->name() == QStringLiteral("lock.shield") && candidate->isVisible())
            symbol = candidate;
    }
    ASSERT_NE(symbol, nullptr);
    const Lining lining = tour->preferences.lining();
    EXPECT_GT(pixelsNear(symbol->grab().toImage(), rgb(lining.onLight())), 8);

    DesktopPalette::apply(true);
    EXPECT_TRUE(waitUntil([&] { return pixelsNear(symbol->grab().toImage(), rgb(lining.onDark())) > 8; }))
        << "the symbol kept its light colour on the dark palette";
    tour->preferences.setLining(Lining::oxblood);
    EXPECT_TRUE(waitUntil([&] {
        return pixelsNear(symbol->grab().toImage(), rgb(Lining(Lining::oxblood).onDark())) > 8;
    })) << "the symbol kept the old lining";
}

TEST_F(TourLookTest, TheTitleBarLeavesTheHeadingToTheWelcomeAndFinishScreens)
{
    const QString title = QStringLiteral("Welcome to Tovrik");
    struct Case
    {
        Screen screen;
        bool titled;
    };
    for (const Case &c :
         {Case{Screen::welcome, false}, Case{Screen::correct, true}, Case{Screen::accessibility, true},
          Case{Screen::signIn, true}, Case{Screen::finish, false}}) {
        SCOPED_TRACE(c.screen.rawValue().toStdString());
        goTo(c.screen);
        EXPECT_EQ(window()->windowTitle(), c.titled ? title : QString());
        // Screen readers, pagers and task bars keep the whole title.
        EXPECT_EQ(window()->accessibleName(), title);
        EXPECT_EQ(window()->windowIconText(), title);
    }
}

TEST_F(TourLookTest, ThePracticeTextIsDrawnInTheDesktopsSelectionColours)
{
    QPalette distinct = QApplication::palette();
    distinct.setColor(QPalette::Highlight, QColor(0x00, 0x99, 0x33));
    distinct.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    QApplication::setPalette(distinct);
    goTo(Screen::correct);
    const QRectF frame = tour->controller->textFrame();
    ASSERT_FALSE(frame.isEmpty());
    const QImage text = window()->grab(frame.toAlignedRect()).toImage();
    EXPECT_GT(pixelsNear(text, QColor(0x00, 0x99, 0x33), 2), text.width() * 4)
        << "no selection in the desktop's colour";
    const QColor lining = rgb(tour->preferences.lining().onLight());
    EXPECT_LT(pixelsNear(text, lining, 10), text.width()) << "the selection follows the lining";
}

TEST_F(TourLookTest, TheContinueButtonsFocusRingStandsOutInLightAndDark)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DesktopPalette::apply(dark);
        QPushButton *button = view()->continueButton();
        ASSERT_TRUE(waitUntil([&] { return !button->styleSheet().isEmpty(); }));
        view()->skipButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return !button->hasFocus(); }));
        const QImage plain = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
        const QImage focused = button->grab().toImage();
        ASSERT_EQ(plain.size(), focused.size());

        // Along the straight runs of the button's edge (its rounded corners left out), the ring
        // must differ from the unfocused button by at least 3:1, as a visible focus indicator does.
        const int w = plain.width(), h = plain.height(), corner = 10;
        int edge = 0, seen = 0;
        auto look = [&](int x, int y) {
            ++edge;
            seen += contrast(plain.pixelColor(x, y), focused.pixelColor(x, y)) >= 3.0;
        };
        for (int x = corner; x < w - corner; ++x)
            for (const int y : {1, h - 2})
                look(x, y);
        for (int y = corner; y < h - corner; ++y)
            for (const int x : {1, w - 2})
                look(x, y);
        EXPECT_GT(seen, edge * 9 / 10) << seen << " of " << edge << " edge pixels changed visibly";
    }
}

} // namespace
