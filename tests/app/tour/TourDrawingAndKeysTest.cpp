// The tour window's pure parts: how its window events become the program's key space, and the
// woven band's drawing.
#include "Tovrik/desktop/KeyTap.h"
#include "Tovrik/tour/ShowMePlayer.h"
#include "Tovrik/tour/TourKeys.h"
#include "Tovrik/tour/WelcomeHero.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t serverStart = 5'000'000; // ms on the X server's clock

// The X keycode goes in as the native scan code. The modifiers are Qt::NoModifier whatever the
// test holds down, so the flags a test expects can come only from what TourKeys has tracked
// itself.
std::unique_ptr<QKeyEvent> keyEvent(bool down, int key, unsigned xKeycode, std::uint32_t serverMs,
                                    bool repeat = false)
{
    auto event = std::make_unique<QKeyEvent>(down ? QEvent::KeyPress : QEvent::KeyRelease, key,
                                             Qt::NoModifier, xKeycode, 0, 0, QString(), repeat);
    // QKeyEvent's constructor takes no time, so the server's time is set afterwards; it is the
    // value the conversion must receive.
    event->setTimestamp(serverMs);
    return event;
}

// One TourKeys sees the whole sequence and remembers which modifiers are down. The steps depend on
// their order: taking one out or moving it changes the flags expected of those after it.
TEST(TourKeys, WindowKeyEventsBecomeTheProgramsKeySpaceOnTheTapsClock)
{
    TourKeys keys;
    std::vector<std::uint32_t> seen;
    bool shiftHeld = false;
    // The tap's conversion: here the server clock runs 100 s behind ours.
    keys.toUptime = [&seen, &shiftHeld](std::uint32_t ms, double, bool held) {
        // Records what the conversion was given, so that the loop can check the inputs to the
        // conversion as well as its result.
        seen.push_back(ms);
        shiftHeld = held;
        return ms / 1000.0 + 100;
    };
    using Kind = TourInput::Kind;
    struct Step
    {
        const char *name;
        bool down;
        int key;
        unsigned xKeycode;
        bool repeat;
        TourInput expected;
    };
    // The same sum as the conversion above: 5,000,000 ms is 5000 s, plus 100 gives 5100.
    const double t0 = serverStart / 1000.0 + 100;
    // Each side adds its own bit, so left 0x20102 and right 0x20104 together give 0x20106. The
    // repeat of a held left Shift changes no flag and is merely marked as a repeat. Letters and
    // Tab come as keyDown or keyUp, carrying the modifiers held at that moment, while Shift and
    // Control come as flagsChanged. The final row is the only one expected to move the focus.
    const Step steps[] = {
        {"right Shift down", true, Qt::Key_Shift, 62, false, {Kind::flagsChanged, 60, 0x20104, t0, false}},
        {"right Shift up", false, Qt::Key_Shift, 62, false, {Kind::flagsChanged, 60, 0x100, t0 + 0.1, false}},
        {"left Shift down",
         true,
         Qt::Key_Shift,
         50,
         false,
         {Kind::flagsChanged, 56, 0x20102, t0 + 0.2, false}},
        {"right Shift while left is held",
         true,
         Qt::Key_Shift,
         62,
         false,
         {Kind::flagsChanged, 60, 0x20106, t0 + 0.3, false}},
        {"left Shift held, repeated",
         true,
         Qt::Key_Shift,
         50,
         true,
         {Kind::flagsChanged, 56, 0x20106, t0 + 0.4, true}},
        {"a letter",
         true,
         Qt::Key_A,
         38,
         false,
         {Kind::keyDown, TapEvent::otherKeyBase + 38, 0x20106, t0 + 0.5, false}},
        {"the letter let go",
         false,
         Qt::Key_A,
         38,
         false,
         {Kind::keyUp, TapEvent::otherKeyBase + 38, 0x20106, t0 + 0.6, false}},
        {"Control down",
         true,
         Qt::Key_Control,
         37,
         false,
         {Kind::flagsChanged, TapEvent::controlKeyCode, 0x20106 | TapEvent::controlFlag, t0 + 0.7, false}},
        {"Shift+Tab, which moves the focus",
         true,
         Qt::Key_Backtab,
         23,
         false,
         {Kind::keyDown, TapEvent::otherKeyBase + 23, 0x20106 | TapEvent::controlFlag, t0 + 0.8, false, true}},
    };
    std::uint32_t ms = serverStart;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const auto event = keyEvent(step.down, step.key, step.xKeycode, ms, step.repeat);
        // 42.0 stands for the arrival time. It is far from the expected 5100 and later, so a
        // result built on it would fail the check of `at`.
        const auto input = keys.translate(event.get(), 42.0);
        // Stops the test here when there is no input, since the checks below dereference it.
        ASSERT_TRUE(input.has_value());
        EXPECT_EQ(input->kind, step.expected.kind);
        EXPECT_EQ(input->keyCode, step.expected.keyCode);
        EXPECT_EQ(input->flags, step.expected.flags);
        // The times are sums of decimal fractions such as 0.1 and 0.7, which binary floating point
        // cannot hold exactly; hence a tolerance.
        EXPECT_NEAR(input->at, step.expected.at, 1e-9);
        EXPECT_EQ(input->isRepeat, step.expected.isRepeat);
        EXPECT_EQ(input->movesFocus, step.expected.movesFocus);
        EXPECT_EQ(seen.back(), ms) << "the server's own time is converted, not the arrival";
        // A Shift key down before this event keeps the clock's scale for its release.
        EXPECT_EQ(shiftHeld, ms != serverStart && ms != serverStart + 200);
        // The 100 ms step matches the tenths in the expected times. At +100 right Shift is still
        // down as its release arrives, so `held` is true; at +200 no Shift is down before the left
        // one is pressed, so it is false, as at the start.
        ms += 100;
    }

    // Both Shift keys and Control were pressed and never released in the steps, so without the
    // reset their bits would still be set.
    keys.reset();
    EXPECT_EQ(keys.flags(), 0x100u) << "a window that lost the keyboard holds no modifier";
}

// A pointer input is useful to the coach only as an interruption of a gesture, so merely passing
// over the window must give nothing.
TEST(TourKeys, OnlyPressesDragsAndScrollsOfThePointerCount)
{
    TourKeys keys;
    const QPointF at(10, 10);
    QMouseEvent move(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Both moves name no changed button; the drag differs only in the button it reports as held,
    // which is what makes it count.
    QMouseEvent drag(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent click(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(keys.translate(&move, 1.0).has_value());
    ASSERT_TRUE(keys.translate(&drag, 1.0).has_value());
    EXPECT_EQ(keys.translate(&drag, 1.0)->kind, TourInput::Kind::pointer);
    ASSERT_TRUE(keys.translate(&click, 1.0).has_value());
    EXPECT_EQ(keys.translate(&click, 1.0)->keyCode, 0);
}

// A script is a list of key states with waits between them, in the same key codes and flags as
// real key events.
TEST(ShowMeScripts, DoubleTapsAndHoldsOfEachSide)
{
    using Step = ShowMePlayer::ScriptStep;
    const auto tap = ShowMePlayer::script(TriggerSide::right, DemoCoach::Kind::doubleTap);
    ASSERT_EQ(tap.size(), 4);
    // Each delay is the wait since the step before, not since the start: press at 0, release at
    // 0.11, press again at 0.23, release at 0.34.
    const double delays[] = {0, 0.11, 0.12, 0.11};
    const std::uint64_t flags[] = {0x20104, 0x100, 0x20104, 0x100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tap[i].keyCode, 60);
        EXPECT_EQ(tap[i].flags, flags[i]);
        EXPECT_DOUBLE_EQ(tap[i].delay, delays[i]);
    }
    // A hold needs one press and one release, and the long wait of 0.75 s sits before the release.
    const auto hold = ShowMePlayer::script(TriggerSide::left, DemoCoach::Kind::hold);
    ASSERT_EQ(hold.size(), 2);
    EXPECT_EQ(hold[0].keyCode, 56);
    EXPECT_EQ(hold[0].flags, 0x20102u);
    EXPECT_EQ(hold[1].flags, 0x100u);
    EXPECT_DOUBLE_EQ(hold[1].delay, 0.75);
    (void)sizeof(Step);
}

// Cuts the coordinates down to whole pixels, so a fractional height reads the row it falls in.
QColor pixel(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x), int(y));
}

// Paints the band on a clear image of 600 by 180. The lining and darkness given here replace those
// in `state`, which lets a test pass a state with just its animation values set.
QImage band(Lining lining, bool dark, WelcomeArt::BandState state = {})
{
    state.lining = lining;
    state.isDark = dark;
    QImage image(600, 180, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting; otherwise places the
    // band leaves open would read as noise.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    WelcomeArt::paintBand(painter, QRectF(0, 0, 600, 180), state);
    return image;
}

// The shadows' blur, summed window by window: what the running sums must equal to the bit.
QImage boxBlurredByHand(QImage image, int radius)
{
    const int w = image.width(), h = image.height();
    // Each of the three passes averages along the columns first and then along the rows. The order
    // matters: every average is rounded down, so swapping the directions could change the last
    // bit.
    for (int pass = 0; pass < 3; ++pass) {
        for (bool rows : {false, true}) {
            // Keeps the pixels as they were before this direction; setPixel detaches `image` from
            // the shared data. Without the copy, values already averaged would flow into the
            // windows of their neighbours.
            const QImage source = image;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    int a = 0, r = 0, g = 0, b = 0, n = 0;
                    const int at = rows ? x : y, length = rows ? w : h;
                    // The window is cut at the edges and n counts just the pixels inside. With
                    // radius 1 the first pixel averages two values, one in the middle averages
                    // three, so borders are not darkened by missing neighbours.
                    for (int k = std::max(0, at - radius); k <= std::min(length - 1, at + radius); ++k, ++n) {
                        const QRgb p = rows ? source.pixel(k, y) : source.pixel(x, k);
                        a += qAlpha(p);
                        r += qRed(p);
                        g += qGreen(p);
                        b += qBlue(p);
                    }
                    // Integer division drops the remainder. For a premultiplied image pixel() and
                    // setPixel() hand over the stored values unchanged, so the averages are of
                    // premultiplied channels and no colour bleeds from transparent pixels.
                    image.setPixel(x, y, qRgba(r / n, g / n, b / n, a / n));
                }
            }
        }
    }
    return image;
}

// Compares the fast blur with the slow one above on whole images. The sizes are small and uneven,
// so that rows mistaken for columns would show.
TEST(WelcomeArt, TheShadowBlurIsTheMeanOfEachPixelsWindowThreeTimesOver)
{
    struct Case
    {
        int width, height, radius;
    } const cases[] = {
        {9, 7, 1},    {7, 12, 3}, {31, 17, 6}, // windows cut by the edges on both sides
        {6, 4, 10},                            // every window is the whole line
        {1, 5, 2},                             // a single column
        {40, 40, 14},                          // the band's radius at design size
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", radius " << c.radius);
        // Premultiplied noise: no channel above its alpha.
        QImage image(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
        // The noise depends only on the case, so a failure comes back the same on each run. For 9
        // x 7 with radius 1 the seed starts at 63 + 91 + 1 = 155; the unsigned arithmetic below
        // may wrap.
        quint32 seed = 7u * c.width + 13u * c.height + c.radius;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int a = int(seed >> 24);
                // The remainder by a + 1 keeps each channel between 0 and a, and an alpha of 0
                // forces all of them to 0. Shifting by at least 3 bits first keeps the values
                // within a positive int.
                image.setPixel(
                    x, y,
                    qRgba(int(seed >> 3) % (a + 1), int(seed >> 9) % (a + 1), int(seed >> 15) % (a + 1), a));
            }
        }
        // Worked out first, because boxBlur changes the image in place.
        const QImage expected = boxBlurredByHand(image, c.radius);
        WelcomeArt::boxBlur(image, c.radius);
        EXPECT_EQ(image, expected);
    }
}

TEST(WelcomeArt, TheHemFollowsTheLining)
{
    using WelcomeArt::bandHeight;
    // The hem's middle row, far from the emblem.
    const double y = bandHeight - 3; // near the hem's base colour stop
    for (Lining lining : Lining::allCases()) {
        SCOPED_TRACE(lining.rawValue().toStdString());
        const QImage image = band(lining, false);
        // A striped hem has no single base colour, so it is read at two places: x = 401 and x =
        // 409, four pixels to either side of 9 + 18 * 22 = 405. Flat colours allow an exact
        // comparison.
        if (lining == Lining::bengal) {
            EXPECT_EQ(pixel(image, 9 + 18 * 22 - 4, y).rgb(), QColor(0x2E5AAC).rgb())
                << "background between stripes";
            EXPECT_EQ(pixel(image, 9 + 18 * 22 + 4, y).rgb(), QColor(0xF5F7FC).rgb())
                << "an off-white stripe";
        } else {
            const QColor base = QColor(QRgb(lining.icon().c.hex));
            const QColor hem = pixel(image, 400, y);
            // The row lies near the colour stop and not on it, so a little shading is allowed: the
            // three channel differences together must stay under 60.
            EXPECT_LT(std::abs(hem.red() - base.red()) + std::abs(hem.green() - base.green()) +
                          std::abs(hem.blue() - base.blue()),
                      60);
        }
    }
}

// With hem at 0.5 the drawn part of the 600 pixel band ends about x = 300; the two readings lie 50
// pixels to either side of it.
TEST(WelcomeArt, TheBandDrawsInFromTheLeft)
{
    WelcomeArt::BandState half;
    half.hem = 0.5;
    half.stitch = 0;
    const QImage image = band(Lining::oxblood, true, half);
    const double y = WelcomeArt::bandHeight - 2;
    const QColor cloth(29, 31, 37);
    // rgb() reports full opacity whatever the pixel's alpha, so these checks compare colour only.
    EXPECT_NE(pixel(image, 250, y).rgb(), cloth.rgb()) << "the drawn half of the hem";
    EXPECT_EQ(pixel(image, 350, y).rgb(), cloth.rgb()) << "the hem has not reached here yet";
}

// Follows the drop through its stages: still until 0.3, past its place at 0.77, at rest by 0.95,
// where it equals a default Drop.
TEST(WelcomeArt, TheEmblemDropsAndSettles)
{
    using WelcomeArt::dropAt;
    EXPECT_EQ(dropAt(0), (WelcomeArt::Drop{-14, 0.96, 0})) << "waits invisible above its place";
    EXPECT_EQ(dropAt(0.3), (WelcomeArt::Drop{-14, 0.96, 0}));
    const auto past = dropAt(0.77);
    EXPECT_NEAR(past.y, 2, 1e-9) << "two points past its place";
    EXPECT_NEAR(past.opacity, 1, 1e-9);
    EXPECT_EQ(dropAt(0.95), WelcomeArt::Drop{}) << "at rest";
    // The curve must begin at 0 and finish at 1, or the drawing would jump at its ends; the
    // tolerance leaves room for a computed curve.
    EXPECT_NEAR(WelcomeArt::drawInCurve(0), 0, 1e-6);
    EXPECT_NEAR(WelcomeArt::drawInCurve(1), 1, 1e-6);
    EXPECT_GT(WelcomeArt::drawInCurve(0.3), 0.5) << "the curve rushes out and eases in";
}

// The addresses are compared, not just the pictures: asking twice must give the same object, and
// both tiles must exist side by side, since callers hold references to them.
TEST(WelcomeArt, TheWeaveIsRenderedOncePerAppearance)
{
    const QImage &light = WelcomeArt::weaveTile(false);
    const QImage &dark = WelcomeArt::weaveTile(true);
    EXPECT_EQ(&light, &WelcomeArt::weaveTile(false));
    EXPECT_NE(&light, &dark);
    EXPECT_EQ(light.size(), QSize(64, 64));
    EXPECT_NE(light, dark);
}

TEST(WelcomeArt, ALightLiningGetsADarkSeamAndTheOthersALightOne)
{
    // The emblem alone at design size: the seam crosses the middle at (512, 586); the band's body
    // lies a little below it.
    auto lightness = [](Lining lining, int y) {
        // Each call paints on its own cleared image, so no lining shows through from an earlier
        // one.
        QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        WelcomeArt::paintEmblem(painter, QRectF(0, 0, 1024, 1024), lining, false);
        // Painting is ended before the image is read.
        painter.end();
        return image.pixelColor(512, y).lightnessF();
    };
    // Seam and band are compared within one lining, 24 pixels apart, so the test depends on their
    // contrast and not on exact colours.
    EXPECT_LT(lightness(Lining::tone, 586), lightness(Lining::tone, 610))
        << "tone's seam is darker than its band";
    for (Lining lining : {Lining::navy, Lining::cobalt, Lining::oxblood}) {
        SCOPED_TRACE(lining.rawValue().toStdString());
        EXPECT_GT(lightness(lining, 586), lightness(lining, 610)) << "the seam is lighter than the band";
    }
}

} // namespace
