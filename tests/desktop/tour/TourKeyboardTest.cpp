// The tour window by keyboard, with real keys through XTest: Return presses the focused button
// (the default one only when no button has the focus), walking the controls with Shift+Tab or
// reaching for a modifier is not coached as an interrupted gesture, Escape closes the tour, and
// the practice text's place is known once its screen has slid in.
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/tour/TourTexts.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/XTestKeys.h"
#include "tests/desktop/tour/TourFixture.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Screen = WelcomeDemo::Screen;

constexpr unsigned escapeKey = 9;
constexpr unsigned tabKey = 23;
constexpr unsigned returnKey = 36;
constexpr unsigned controlKey = 37;
constexpr unsigned letterA = 38;
constexpr unsigned leftShift = 50;
constexpr unsigned rightShift = 62;

void tap(XTestKeys &keys, unsigned keycode)
{
    keys.key(keycode, true);
    keys.key(keycode, false);
}

class TourKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keys.ok());
        open();
    }
    void TearDown() override
    {
        if (QWidget *window = tour && tour->controller ? tour->controller->window() : nullptr)
            window->close();
        tour.reset();
    }
    void open()
    {
        if (tour && controller().window())
            controller().window()->close();
        tour = std::make_unique<TourFixture>();
        controller().show();
        ASSERT_TRUE(waitUntil([&] { return controller().isKey(); })) << "the tour window never became active";
    }

    WelcomeWindowController &controller() { return *tour->controller; }
    const WelcomeDemo &demo() { return controller().demo(); }
    WelcomeView &view() { return *controller().window()->findChild<WelcomeView *>(); }
    // The screen has come in: its fade and slide are over.
    bool settled()
    {
        const QList<QWidget *> widgets = controller().window()->findChildren<QWidget *>();
        return std::none_of(widgets.begin(), widgets.end(),
                            [](const QWidget *w) { return w->graphicsEffect(); });
    }
    bool spoke(const DemoCoach::Hint &hint, Screen screen)
    {
        return tour->announcer.spoken.contains(hint.text(screen));
    }

    std::unique_ptr<TourFixture> tour;
    XTestKeys keys;
};

TEST_F(TourKeyboardTest, ReturnPressesTheFocusedButtonAndOnlyWithoutOneTheDefault)
{
    struct Case
    {
        const char *name;
        Screen screen;
        std::function<QPushButton *(WelcomeView &)> focus; // none: no button has the focus
        std::function<bool()> pressed;
    };
    const Case cases[] = {
        {"no button focused: Continue", Screen::welcome, nullptr,
         [this] { return demo().screen() == Screen::correct; }},
        {"Skip Tour focused", Screen::welcome, [](WelcomeView &v) { return v.skipButton(); },
         [this] { return demo().screen() == Screen::accessibility; }},
        {"Show Me focused", Screen::correct, [](WelcomeView &v) { return v.showMeButton(); },
         [this] { return controller().isPlaying() || demo().isStepDone(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.screen == Screen::correct)
            controller().continueTour();
        ASSERT_EQ(demo().screen(), c.screen);
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        if (c.focus) {
            QPushButton *button = c.focus(view());
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
        } else if (QWidget *focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        tap(keys, returnKey);
        EXPECT_TRUE(waitUntil(c.pressed)) << "now on " << demo().screen().rawValue().toStdString();
    }
}

TEST_F(TourKeyboardTest, WalkingTheControlsOrReachingForAModifierIsNotCoached)
{
    controller().continueTour();
    ASSERT_EQ(demo().screen(), Screen::correct);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const DemoCoach::Hint interrupted = DemoCoach::Hint::interrupted();

    // Shift+Tab from Skip Tour back to Show Me.
    QPushButton *skip = view().skipButton();
    skip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return skip->hasFocus(); }));
    keys.key(leftShift, true);
    tap(keys, tabKey);
    keys.key(leftShift, false);
    ASSERT_TRUE(waitUntil([&] { return view().showMeButton()->hasFocus(); })) << "Shift+Tab moved no focus";
    ASSERT_TRUE(waitUntil([&] { return controller().pressed().isEmpty(); }));
    EXPECT_FALSE(controller().hint().has_value()) << controller().hint()->text(Screen::correct).toStdString();
    EXPECT_FALSE(spoke(interrupted, Screen::correct));

    // Control pressed and let go while the step's Shift key is down; a letter marks the end.
    keys.key(rightShift, true);
    tap(keys, controlKey);
    keys.key(rightShift, false);
    keys.key(letterA, true);
    ASSERT_TRUE(waitUntil([&] { return controller().pressed().contains(letterA); }));
    keys.key(letterA, false);
    ASSERT_TRUE(waitUntil([&] { return controller().pressed().isEmpty(); }));
    EXPECT_FALSE(controller().hint().has_value()) << controller().hint()->text(Screen::correct).toStdString();
    EXPECT_FALSE(spoke(interrupted, Screen::correct));

    // Typing in the middle of an attempt still is.
    keys.key(rightShift, true);
    tap(keys, letterA);
    keys.key(rightShift, false);
    EXPECT_TRUE(waitUntil([&] { return controller().hint() == interrupted; }));
}

TEST_F(TourKeyboardTest, EscapeClosesTheTourAsItsCloseButtonDoes)
{
    controller().continueTour();
    ASSERT_FALSE(tour->preferences.welcomeSeen());
    tap(keys, escapeKey);
    EXPECT_TRUE(waitUntil([&] { return controller().window() == nullptr; })) << "Escape left the tour open";
    EXPECT_TRUE(tour->preferences.welcomeSeen());
}

TEST_F(TourKeyboardTest, ThePracticeTextsPlaceIsKnownOnceItsScreenHasSlidIn)
{
    controller().continueTour();
    ASSERT_EQ(demo().screen(), Screen::correct);
    QWidget *window = controller().window();
    QWidget *text = nullptr;
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (widget->accessibleName() == TourTexts::practiceTextLabel())
            text = widget;
    ASSERT_TRUE(text);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // The frame is the text inside the box's 10-point inset, in the window's coordinates.
    const auto where = [&] { return QPointF(text->mapTo(window, QPoint(10, 10))); };
    EXPECT_TRUE(waitUntil([&] { return controller().textFrame().topLeft() == where(); }, 3000))
        << "reported at x " << controller().textFrame().x() << ", the text is at x " << where().x();
}

} // namespace
