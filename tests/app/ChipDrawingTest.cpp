// The chip's drawing rendered to images, and the chip as a screen reader's interface reads it.
#include "RowName.h"
#include "Tovrik/desktop/fake/FakeAnnouncer.h"
#include "Tovrik/desktop/fake/FakeScreenLayout.h"
#include "Tovrik/hud/ChipAccessible.h"
#include "Tovrik/hud/ChipGeometry.h"
#include "Tovrik/hud/ChipPainter.h"
#include "Tovrik/hud/HUDController.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

using namespace ChipGeometry;

const QRectF kArea(margin, margin, windowWidth - 2 * margin, windowHeight - 2 * margin);
const QColor kLightPanel(239, 239, 239);
const QColor kDarkPanel(42, 42, 42);

QImage render(const ChipPainter::State &state)
{
    QImage image(int(windowWidth), int(windowHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ChipPainter::paint(p, kArea, state);
    return image;
}

// The box of the pixels at least half covered (a blurred edge's middle is its edge).
QRect drawnBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

struct LookCase
{
    const char *name;
    bool dark;
    bool composited;
    HUDState content;
};

using Rows::PrintTo;

class ChipLooks : public ::testing::TestWithParam<LookCase>
{
};

// Without a compositing manager the window shows its pixels as they are: every pixel its shape
// lets through is opaque (a clear or half-clear one shows black) and, in a light palette, the chip
// reads light. With one, nothing outside the capsule is drawn, so the desktop shows through.
TEST_P(ChipLooks, OpaqueAndLightInItsShapeWithoutACompositor)
{
    const LookCase &c = GetParam();
    ChipPainter::State s;
    s.content = c.content;
    s.dark = c.dark;
    s.composited = c.composited;
    s.panel = c.dark ? kDarkPanel : kLightPanel;
    s.foreground = c.dark ? QColor(Qt::white) : QColor(0x1d, 0x1d, 0x1f);
    const QImage image = render(s);
    const QRegion shape(ChipPainter::shape(kArea, s));
    ASSERT_FALSE(shape.isEmpty());
    QPainterPath capsule;
    const QRectF chip = ChipPainter::chipRect(kArea, s);
    capsule.addRoundedRect(chip, chip.height() / 2, chip.height() / 2);

    int inside = 0;
    int clear = 0;
    int light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            if (!shape.contains(QPoint(x, y))) {
                // The antialiased rim may touch the pixels right beside the capsule.
                if (c.composited && !capsule.intersects(QRectF(x - 0.5, y - 0.5, 2, 2))) {
                    EXPECT_LE(pixel.alpha(), 8) << "drawn outside the capsule at " << x << "," << y;
                }
                continue;
            }
            ++inside;
            clear += pixel.alpha() < 255;
            light += pixel.lightnessF() > 0.75;
        }
    }
    if (!c.composited) {
        EXPECT_EQ(clear, 0) << "pixels of the shape that would show black";
    }
    const double lightShare = double(light) / inside;
    if (c.dark) {
        EXPECT_LT(lightShare, 0.3);
    } else {
        EXPECT_GT(lightShare, 0.8) << "a light chip, its symbol and text aside";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, ChipLooks,
    ::testing::Values(LookCase{"LightUncomposited", false, false, HUDState::done()},
                      LookCase{"LightUncompositedMessage", false, false, HUDState::failed("Not pasted")},
                      LookCase{"DarkUncomposited", true, false, HUDState::copied()},
                      LookCase{"LightComposited", false, true, HUDState::nothingSelected()},
                      LookCase{"DarkComposited", true, true, HUDState::done()}),
    RowName());

// A chip coming into view grows from 88 % out of a blur; with reduce motion only its opacity
// changes, so it stands at its full size at once.
TEST(ChipDrawing, ComesIntoViewScaledUnlessMotionIsReduced)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        ChipPainter::State s;
        s.content = HUDState::failed(QStringLiteral("Not pasted"));
        s.foreground = Qt::black;
        s.reduceMotion = reduceMotion;
        const QRect full = drawnBox(render(s));
        s.appear = 0;
        const QRect arriving = drawnBox(render(s));
        if (reduceMotion) {
            EXPECT_EQ(arriving, full);
        } else {
            EXPECT_NEAR(arriving.width(), 0.88 * full.width(), 2) << "scaled about its corner";
            EXPECT_NEAR(arriving.left(), full.left(), 1) << "the corner nearest the text stays";
            EXPECT_NEAR(arriving.bottom(), full.bottom(), 1);
        }
    }
}

class ChipInteraction : public ::testing::Test
{
protected:
    std::shared_ptr<HUDController> make()
    {
        return HUDController::make({&screens, &announcer, &time, ChipLook{}});
    }
    FakeScreenLayout screens;
    FakeAnnouncer announcer;
    VirtualScheduler time;
    const ScreenRect anchor{300, 400, 80, 18};
};

// The pointer is on the stop mark exactly where the mark is drawn: its divider is the first
// column of the pressed mark's background.
TEST_F(ChipInteraction, StopMarkIsClickedWhereItIsDrawn)
{
    ChipPainter::State s;
    s.content = HUDState::correcting();
    s.lining = QColor(0x1f, 0x2a, 0x44);
    s.tint = 1;
    s.increasedContrast = true; // an opaque tint: the mark's background stands out from it
    s.foreground = Qt::white;
    s.stop = 1;
    s.stopOpacity = 1;
    s.pressed = 1;
    const QImage image = render(s);
    const QRectF pill = ChipPainter::chipRect(kArea, s);
    const int row = int(pill.top()) + 3; // above the divider and the cross
    const QRgb tint = image.pixel(int(pill.left()) + 12, row);
    int markLeft = -1;
    for (int x = int(pill.left()) + 12; x < int(pill.right()); ++x)
        if (image.pixel(x, row) != tint) {
            markLeft = x;
            break;
        }
    ASSERT_GT(markLeft, 0) << "the pressed mark's background is drawn";

    auto hud = make();
    hud->show(HUDState::correcting(), anchor);
    const ScreenPoint origin = ChipPlacement::pillOrigin(hud->windowFrame(), hud->model().isBelow());
    const double markX = origin.x + (markLeft - pill.left());
    screens.mouse = ScreenPoint{markX + 0.5, origin.y + pillHeight / 2};
    hud->setStopAction([] {});
    time.advance(0.04); // the first tick widens the pill
    EXPECT_TRUE(hud->model().isOnStop());
    screens.mouse = ScreenPoint{markX - 1.5, origin.y + pillHeight / 2};
    time.advance(0.04);
    EXPECT_TRUE(hud->model().isHovered());
    EXPECT_FALSE(hud->model().isOnStop()) << "left of the drawn mark";
}

// A screen reader meets the chip as one notification named by what it does, with a "Stop" action
// only while its job can be stopped; the action stops the job as the cross would.
TEST_F(ChipInteraction, ScreenReadersHearTheChipAndCanStopItsJob)
{
    auto hud = make();
    hud->show(HUDState::correcting(), anchor);
    QWidget *view = hud->window()->findChild<HUDView *>();
    QAccessibleInterface *chip = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->role(), QAccessible::Notification);
    EXPECT_EQ(chip->text(QAccessible::Name), QStringLiteral("Correcting"));
    EXPECT_TRUE(chip->state().busy);
    EXPECT_EQ(chip->childCount(), 0);
    QAccessibleActionInterface *actions = chip->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->actionNames().isEmpty()) << "nothing to stop yet";

    int stops = 0;
    hud->setStopAction([&] {
        ++stops;
        hud->stopped();
    });
    ASSERT_EQ(actions->actionNames(), QStringList{QStringLiteral("Stop")});
    actions->doAction(QStringLiteral("Stop"));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(chip->text(QAccessible::Name), QStringLiteral("Stopped"));
    EXPECT_TRUE(actions->actionNames().isEmpty()) << "a stopped job offers no action";
    actions->doAction(QStringLiteral("Stop"));
    EXPECT_EQ(stops, 1) << "a cleared stop never runs";

    auto outcome = make();
    outcome->show(HUDState::failed(QStringLiteral("Not pasted")), anchor);
    QAccessibleInterface *failed =
        QAccessible::queryAccessibleInterface(outcome->window()->findChild<HUDView *>());
    EXPECT_EQ(failed->text(QAccessible::Name), QStringLiteral("Not pasted"));
    EXPECT_FALSE(failed->state().busy);
}

} // namespace
