// Secondary lines keep to the theme: a switch between light and dark repaints them.
#include "Tovrik/settings/Form.h"
#include "Tovrik/widgets/MutedPrimary.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

TEST(MutedText, FollowsTheApplicationPaletteThroughAThemeSwitch)
{
    const QPalette original = QApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    QPalette dark = original;
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    QApplication::setPalette(light);

    QWidget window;
    QLabel *label = mutedLabel(QStringLiteral("Signed out."), &window);
    const auto shown = [label] { return label->palette().color(QPalette::WindowText); };
    EXPECT_EQ(shown().rgb(), QColor(0x10, 0x10, 0x10).rgb());
    EXPECT_NEAR(shown().alphaF(), 0.72, 0.01);

    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown().rgb(), QColor(0xf0, 0xf0, 0xf0).rgb());
    EXPECT_NEAR(shown().alphaF(), 0.72, 0.01);

    // A label gone before the next switch leaves nothing behind that would touch it.
    delete label;
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    QApplication::setPalette(original);
}

} // namespace
