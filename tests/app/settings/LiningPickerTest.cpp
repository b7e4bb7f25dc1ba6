/*
 * Checks the lining colours, the painted swatch and the picker that holds the swatches. One table
 * gives the expected title and colours and also feeds the painting tests, which render a swatch
 * into a small image and read single pixels. The picker tests start with cobalt selected and
 * choose by mouse or through the accessibility interface. Either way has to end in the chosen
 * signal and a changed selection.
 */
#include "Tovrik/settings/LiningPicker.h"
#include "Tovrik/widgets/AccessibleRole.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Expected values for one lining. swatch is the fill of the picker's circle, which stays the same
// in both appearances, while light and dark are the lining's colours in each.
struct LiningRow
{
    Lining lining;
    const char *title;
    std::uint32_t swatch;
    std::uint32_t light;
    std::uint32_t dark;
};

// Three swatches differ from the lining's light colour: navy, racing green and tone.
const LiningRow table[] = {
    {Lining::navy, "Navy", 0x22346A, 0x22355E, 0x9FB3E0},
    {Lining::cobalt, "Cobalt", 0x2346D6, 0x2346D6, 0x8EA4FF},
    {Lining::black, "Black", 0x161616, 0x161616, 0xF2F2F2},
    {Lining::oxblood, "Oxblood", 0x7A1F2E, 0x7A1F2E, 0xEBA3AF},
    {Lining::racingGreen, "Racing green", 0x1F4D3A, 0x1F5C44, 0x8FD1B4},
    {Lining::bengal, "Bengal stripe", 0x2E5AAC, 0x2E5AAC, 0x9CB8EE},
    {Lining::tone, "Tone on tone", 0xE4E4E8, 0x1D1D1F, 0xF2F2F2},
};

// Paints over a filled background, so a pixel that the swatch leaves alone keeps that colour and
// can be recognised.
QImage render(const LiningSwatch::State &state, QColor background)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    LiningSwatch::paint(painter, QRectF(image.rect()), state);
    return image;
}

TEST(Lining, TitlesSwatchesAndColoursInBothAppearances)
{
    for (const LiningRow &row : table) {
        const Lining lining(row.lining);
        EXPECT_EQ(liningTitle(lining), row.title);
        EXPECT_EQ(lining.color(ColorScheme::light).hex, row.light) << row.title;
        EXPECT_EQ(lining.color(ColorScheme::dark).hex, row.dark) << row.title;
        // QColor ignores the alpha byte of a QRgb and makes the colour opaque, so the table can do
        // without it.
        EXPECT_EQ(LiningSwatch::fill(lining), QColor(QRgb(row.swatch))) << row.title;
    }
}

TEST(LiningSwatch, AppearanceChangesOnlyTheRing)
{
    for (const LiningRow &row : table) {
        // Both images have a white background, so a difference between them comes from the swatch
        // and not from what lies behind it.
        const QImage light = render({row.lining, false, false}, Qt::white);
        const QImage dark = render({row.lining, false, true}, Qt::white);
        // The middle of the fill is the same, the ring's edge is not.
        if (row.lining != Lining::bengal) {
            // The stripes are left out because their middle is not described by the one swatch
            // colour.
            EXPECT_EQ(light.pixelColor(20, 20), QColor(QRgb(row.swatch))) << row.title;
            EXPECT_EQ(dark.pixelColor(20, 20), light.pixelColor(20, 20)) << row.title;
        }
        // The point lies 9 pixels above the middle, on the ring. Its half-transparent white or
        // black mixes with what is below and gives different results.
        EXPECT_NE(light.pixelColor(20, 11), dark.pixelColor(20, 11)) << row.title;
    }
    EXPECT_EQ(LiningSwatch::ring(true), QColor::fromRgbF(1, 1, 1, 0.28f));
    EXPECT_EQ(LiningSwatch::ring(false), QColor::fromRgbF(0, 0, 0, 0.18f));
}

TEST(LiningSwatch, BengalIsStripedBlueFirstAndLast)
{
    // Even stripes are blue. With nine of them, 0 to 8, both the first and the last are even, so
    // the pattern ends in blue on both sides.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(LiningSwatch::stripe(k), k % 2 ? QColor(QRgb(0xF5F7FC)) : QColor(QRgb(0x2E5AAC))) << k;
    const QImage image = render({Lining::bengal, false, false}, Qt::white);
    // Along the horizontal through the centre, both colours show.
    QSet<QRgb> seen;
    // Columns 13 to 26 stay within the circle on its middle row. The mask drops the alpha byte so
    // that the pixels compare with plain RGB values.
    for (int x = 13; x < 27; ++x)
        seen.insert(image.pixel(x, 20) & 0xFFFFFF);
    EXPECT_TRUE(seen.contains(0x2E5AAC));
    EXPECT_TRUE(seen.contains(0xF5F7FC));
    // Outside the circle nothing is drawn.
    EXPECT_EQ(image.pixelColor(11, 11), QColor(Qt::white));
}

TEST(LiningSwatch, OnlyTheSelectedSwatchHasTheWhiteDot)
{
    // The dot covers the middle, so the same pixel is white when selected and navy when not.
    EXPECT_EQ(render({Lining::navy, true, false}, Qt::white).pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(render({Lining::navy, false, false}, Qt::white).pixelColor(20, 20), QColor(QRgb(0x22346A)));
}

class LiningPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The picker is not shown in these tests, so it gets its size here; the clicks below are
        // aimed by the swatches' own rectangles.
        picker.resize(picker.sizeHint());
        picker.setSelection(Lining::cobalt);
    }
    // Relies on the swatches being stored in the order of the lining values.
    LiningSwatchButton *swatch(Lining lining) { return picker.swatches().at(lining.value()); }
    LiningPicker picker;
};

TEST_F(LiningPickerTest, AClickChoosesAndMovesTheDot)
{
    QList<Lining> chosen;
    // Connected after SetUp() has made its selection, so the list holds just what the clicks
    // report.
    QObject::connect(&picker, &LiningPicker::chosen, [&chosen](Lining lining) { chosen << lining; });
    QTest::mouseClick(swatch(Lining::racingGreen), Qt::LeftButton, {},
                      swatch(Lining::racingGreen)->rect().center());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0), Lining::racingGreen);
    EXPECT_EQ(picker.selection(), Lining::racingGreen);
    // Counting the checked buttons shows that the old choice was cleared as well as the new one
    // set.
    int checked = 0;
    for (LiningSwatchButton *button : picker.swatches())
        checked += button->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(swatch(Lining::racingGreen)->isChecked());
    EXPECT_EQ(AccessibleRole::pointerToolTip(swatch(Lining::racingGreen)), "Racing green");

    // Choosing the chosen one again is reported again, so the preference is written again.
    QTest::mouseClick(swatch(Lining::racingGreen), Qt::LeftButton, {},
                      swatch(Lining::racingGreen)->rect().center());
    EXPECT_EQ(chosen.size(), 2);
    EXPECT_TRUE(swatch(Lining::racingGreen)->isChecked());
}

TEST_F(LiningPickerTest, ACornerOutsideTheCircleChoosesNothing)
{
    QList<Lining> chosen;
    QObject::connect(&picker, &LiningPicker::chosen, [&chosen](Lining lining) { chosen << lining; });
    QAbstractButton *tone = swatch(Lining::tone);
    // With a radius of 9, this is the corner of the square around the circle, moved in by one
    // pixel. It is 8 away from the middle both ways, about 11.3 in all, so it lies on the button
    // but outside the circle.
    const QPoint corner(tone->width() / 2 - 9 + 1, tone->height() / 2 - 9 + 1);
    QTest::mouseClick(tone, Qt::LeftButton, {}, corner);
    EXPECT_EQ(chosen.size(), 0);
    EXPECT_EQ(picker.selection(), Lining::cobalt);
}

TEST_F(LiningPickerTest, ScreenReadersFindOneGroupOfSevenRadioButtons)
{
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(&picker);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->text(QAccessible::Name), "Lining");
    // The count is asserted first because the loop and the lookup by lining value below depend on
    // these children.
    ASSERT_EQ(group->childCount(), 7);
    QStringList names;
    for (int i = 0; i < group->childCount(); ++i) {
        QAccessibleInterface *option = group->child(i);
        names << option->text(QAccessible::Name);
        EXPECT_EQ(option->role(), QAccessible::RadioButton) << i;
        // Child positions equal lining values, so exactly the option at cobalt's position has to
        // be checked.
        EXPECT_EQ(bool(option->state().checked), i == int(Lining::cobalt)) << i;
    }
    EXPECT_EQ(names, QStringList({"Navy", "Cobalt", "Black", "Oxblood", "Racing green", "Bengal stripe",
                                  "Tone on tone"}));

    // The screen reader's action on an option chooses it as a click does.
    QList<Lining> chosen;
    QObject::connect(&picker, &LiningPicker::chosen, [&chosen](Lining lining) { chosen << lining; });
    QAccessibleInterface *bengal = group->child(int(Lining::bengal));
    // The interface and its action are asserted before use, as an option without them would give a
    // null pointer here.
    ASSERT_TRUE(bengal->actionInterface());
    ASSERT_TRUE(
        bengal->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    bengal->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(picker.selection(), Lining::bengal);
}

} // namespace
