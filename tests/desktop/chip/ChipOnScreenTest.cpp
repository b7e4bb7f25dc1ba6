// The chip on a real X server as the user sees it, with no compositing manager and with one
// (xcompmgr) started and stopped while it shows: light in a light palette, dark in a dark one, and
// cut to its capsule, never a black pill; and a chip on screen while the desktop switches its
// scheme and its contrast. Screenshots go to $TOVRIK_CHIP_SHOTS when it is set.
#include "RowName.h"
#include "Tovrik/desktop/fake/FakeAnnouncer.h"
#include "Tovrik/desktop/x11/DesktopAppearance.h"
#include "Tovrik/desktop/x11/QtScreenLayout.h"
#include "Tovrik/desktop/x11/X11Compositing.h"
#include "Tovrik/hud/HUDController.h"
#include "Tovrik/shell/DesktopPalette.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/StandInXSettings.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QColor kBackdrop(200, 0, 200); // under the chip: whatever shows of it is not the chip

struct PaletteCase
{
    const char *name;
    bool dark;
};

using Rows::PrintTo;

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(42, 42, 42));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, Qt::white);
    return palette;
}

// The backdrop the chip is read against: a colour no chip has, over the whole screen.
std::unique_ptr<QWidget> showBackdrop()
{
    auto backdrop = std::make_unique<QWidget>();
    backdrop->setAutoFillBackground(true);
    QPalette fill = backdrop->palette();
    fill.setColor(QPalette::Window, kBackdrop);
    backdrop->setPalette(fill);
    backdrop->setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop->show();
    if (!QTest::qWaitForWindowExposed(backdrop.get()))
        return nullptr;
    return backdrop;
}

void saveShot(const QImage &screen, const QRect &window, const QString &name)
{
    if (const QString shots = qEnvironmentVariable("TOVRIK_CHIP_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        screen.copy(window.adjusted(-20, -20, 20, 20))
            .save(QStringLiteral("%1/chip-%2.png").arg(shots, name));
    }
}

// What the screen shows of a chip: the share of its inside in the palette's lightness, and whether
// the corners of its bounding box, outside the capsule, show what is under it.
struct Reading
{
    double paletteShare = 0;
    bool cornersShowBackdrop = false;
    bool marginShowsBackdrop = false;
};

bool isBackdrop(const QColor &c)
{
    return qAbs(c.red() - kBackdrop.red()) < 24 && c.green() < 40 && qAbs(c.blue() - kBackdrop.blue()) < 24;
}

Reading read(const QImage &screen, const QRect &chip, const QRect &window, bool dark)
{
    Reading r;
    // The capsule's straight middle, clear of its round ends and its rim.
    const QRect inside = chip.adjusted(chip.height() / 2, 3, -chip.height() / 2, -3);
    int matching = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const double lightness = screen.pixelColor(x, y).lightnessF();
            matching += dark ? lightness < 0.35 : lightness > 0.75;
        }
    r.paletteShare = double(matching) / (inside.width() * inside.height());
    r.cornersShowBackdrop = isBackdrop(screen.pixelColor(chip.left(), chip.top())) &&
                            isBackdrop(screen.pixelColor(chip.right(), chip.bottom()));
    r.marginShowsBackdrop = isBackdrop(screen.pixelColor(window.left() + 2, window.top() + 2));
    return r;
}

// A "Copied" chip shown over the backdrop in a navy lining, with the compositing watch it follows.
struct ShownChip
{
    X11Compositing compositing;
    QtScreenLayout screens;
    FakeAnnouncer announcer;
    VirtualScheduler time; // the outcome stays until the test is done with it
    std::shared_ptr<HUDController> hud = HUDController::make({&screens,
                                                              &announcer,
                                                              &time,
                                                              ChipLook::fromDesktop(),
                                                              [] { return Lining(Lining::navy); },
                                                              {},
                                                              &compositing});

    ShownChip() { hud->show(HUDState::copied(), screens.fromDesktop(QRectF(200, 300, 80, 18))); }
    HUDView *view() const { return hud->window()->findChild<HUDView *>(); }
};

class ChipOnScreen : public ::testing::TestWithParam<PaletteCase>
{
};

TEST_P(ChipOnScreen, ReadsInThePaletteAndIsCutToItsShapeWithAndWithoutACompositor)
{
    const bool dark = GetParam().dark;
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());

    const auto backdrop = showBackdrop();
    ASSERT_TRUE(backdrop);

    ShownChip shown;
    X11Compositing &compositing = shown.compositing;
    ASSERT_FALSE(compositing.isRunning()) << "the test session starts without a compositing manager";
    const auto &hud = shown.hud;
    HUDView *view = shown.view();
    ASSERT_TRUE(view);

    const auto check = [&](const char *stage) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(waitUntil([&] {
            const ChipPainter::State s = view->picture();
            return s.appear >= 1 && s.opacity >= 1;
        }));
        const QRectF chipF = view->chipRect();
        const QRect chip(view->mapToGlobal(chipF.topLeft().toPoint()), chipF.size().toSize());
        const QRect window = hud->window()->geometry();
        Reading r;
        QImage screen;
        // The screen shows the chip once the window system has drawn it.
        waitUntil(
            [&] {
                screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                r = read(screen, chip, window, dark);
                return r.paletteShare > 0.8 && r.cornersShowBackdrop && r.marginShowsBackdrop;
            },
            10000);
        saveShot(screen, window,
                 QStringLiteral("%1-%2").arg(QString::fromUtf8(GetParam().name), QString::fromUtf8(stage)));
        EXPECT_GT(r.paletteShare, 0.8) << "the chip reads " << (dark ? "dark" : "light");
        EXPECT_TRUE(r.cornersShowBackdrop) << "outside the capsule the desktop shows, not a black box";
        EXPECT_TRUE(r.marginShowsBackdrop) << "the window's margin shows the desktop";
    };

    check("alone");

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return compositing.isRunning(); }));
    EXPECT_TRUE(waitUntil([&] { return hud->window()->mask().isEmpty(); })) << "see-through again";
    check("composited");

    compositor.terminate();
    compositor.waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return !compositing.isRunning(); }));
    EXPECT_TRUE(waitUntil([&] { return !hud->window()->mask().isEmpty(); })) << "cut again";
    check("after");

    QApplication::setPalette(before);
}

const PaletteCase kPalettes[] = {
    {"Light", false},
    {"Dark", true},
};

INSTANTIATE_TEST_SUITE_P(Palettes, ChipOnScreen, ::testing::ValuesIn(kPalettes), RowName());

// One switch of the desktop while a chip shows: the chip reads in the new scheme at once, and
// takes the contrast and motion switches with it.
struct SwitchStep
{
    const char *name;
    QByteArray theme;
    int animations;
    bool dark;
    bool contrast;
    bool reduceMotion;
};

TEST(ChipOnScreen, ReadsInTheDesktopsNewSchemeWhileItShows)
{
    const auto settings = [](const QByteArray &theme, int animations) {
        return XSettingsBlob()
            .string("Net/ThemeName", theme)
            .integer("Gtk/EnableAnimations", quint32(animations))
            .bytes();
    };
    StandInXSettings manager(settings("Adwaita", 1));
    ASSERT_TRUE(manager.ok());
    DesktopAppearance follower;
    DesktopPalette::follow();
    const auto backdrop = showBackdrop();
    ASSERT_TRUE(backdrop);

    ShownChip shown;
    const auto &hud = shown.hud;
    HUDView *view = shown.view();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return view->picture().appear >= 1 && view->picture().opacity >= 1; }));

    const SwitchStep steps[] = {
        {"dark", "Adwaita-dark", 1, true, false, false},
        {"animations off", "Adwaita-dark", 0, true, false, true},
        {"high contrast", "HighContrast", 1, false, true, false},
        {"light", "Adwaita", 1, false, false, false},
    };
    for (const SwitchStep &step : steps) {
        SCOPED_TRACE(step.name);
        manager.publish(settings(step.theme, step.animations));
        EXPECT_TRUE(waitUntil(
            [&] {
                const ChipPainter::State s = view->picture();
                return s.dark == step.dark && s.increasedContrast == step.contrast &&
                       s.reduceMotion == step.reduceMotion;
            },
            20000));
        const QRectF chipF = view->chipRect();
        const QRect chip(view->mapToGlobal(chipF.topLeft().toPoint()), chipF.size().toSize());
        Reading r;
        QImage screen;
        waitUntil(
            [&] {
                screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                r = read(screen, chip, hud->window()->geometry(), step.dark);
                return r.paletteShare > 0.8;
            },
            10000);
        saveShot(screen, hud->window()->geometry(),
                 QStringLiteral("switch-%1").arg(QString::fromUtf8(step.name)));
        EXPECT_GT(r.paletteShare, 0.8) << "the chip on screen reads " << (step.dark ? "dark" : "light");
    }
}

} // namespace
