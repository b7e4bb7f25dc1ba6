/*
 * Checks the keyboard picture from its geometry to its pixels: the rows in key units, the placed
 * rectangles, the look of a key in a given state, and the painted image. Most of it needs no
 * widget, as layout(), keyLook() and paint() work from bounds and a State alone. Expected numbers
 * are worked out from the same unit constants and from the fixed colours of testLook(). The last
 * two tests cover the widget, with its size, what a screen reader finds and the animation of a
 * press.
 */
#include "Tovrik/settings/KeyboardDrawing.h"
#include "RowName.h"
#include "Tovrik/settings/KeyboardDrawingView.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace KeyboardDrawing;

// Fixed colours keep the expected values independent of the system theme. The accent has no red,
// so on white the red channel shows directly how strongly the accent was laid on.
Look testLook(bool increasedContrast = false)
{
    Look look;
    look.accent = QColor(0, 100, 220);
    look.primary = Qt::black;
    look.secondary = QColor(0, 0, 0, 128);
    look.quaternaryFill = QColor(116, 116, 128, 36);
    look.increasedContrast = increasedContrast;
    return look;
}

QColor accentAt(double alpha)
{
    QColor colour = testLook().accent;
    colour.setAlphaF(float(alpha));
    return colour;
}

// A row's widths have to add up to 14.5 units, or its right edge would not line up with the
// others.
TEST(KeyboardDrawing, FiveRowsOfFourteenAndAHalfUnitsWithSixtyFourKeys)
{
    int keys = 0;
    for (const QList<Key> &row : rows()) {
        double units = 0;
        for (const Key &key : row) {
            units += key.width;
            // The arrows are one entry in the row but four keys in the layout, so they count as
            // four here to match the 64 placed keys.
            keys += key.kind == Key::Kind::arrows ? 4 : 1;
        }
        EXPECT_DOUBLE_EQ(units, 14.5);
    }
    EXPECT_EQ(rows().size(), 5);
    EXPECT_EQ(keys, 64);
    EXPECT_EQ(layout(QRectF(0, 0, 300, 200)).size(), 64);
}

TEST(KeyboardDrawing, KeepsItsProportionsInsideTheOfferedSpace)
{
    struct Case
    {
        const char *name;
        QRectF bounds;
        QRectF expected;
    };
    const double ratio = widthUnits / heightUnits;
    // Tall space: the width of 300 is the limit, the height becomes 300 / ratio, and the drawing
    // is centred on y = 200. Low space: the height of 50 is the limit, the width becomes 50 *
    // ratio, and the centre is x = 10 + 150 = 160.
    const Case cases[] = {
        {"tallSpaceKeepsTheWidth", QRectF(0, 0, 300, 400), QRectF(0, 200 - 150 / ratio, 300, 300 / ratio)},
        {"lowSpaceNarrows", QRectF(10, 0, 300, 50), QRectF(160 - 25 * ratio, 0, 50 * ratio, 50)},
    };
    for (const Case &c : cases) {
        const QRectF fitted = fittedRect(c.bounds);
        EXPECT_NEAR(fitted.left(), c.expected.left(), 1e-9) << c.name;
        EXPECT_NEAR(fitted.top(), c.expected.top(), 1e-9) << c.name;
        EXPECT_NEAR(fitted.width(), c.expected.width(), 1e-9) << c.name;
        EXPECT_NEAR(fitted.height(), c.expected.height(), 1e-9) << c.name;
        // Every key lies inside the drawing; the rows end at its right edge.
        double right = 0;
        for (const PlacedKey &key : layout(c.bounds)) {
            // The frame is widened by a tiny margin because keys on the edge may miss it by a
            // rounding error.
            EXPECT_TRUE(fitted.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(key.rect)) << c.name << key.code;
            right = std::max(right, key.rect.right());
        }
        EXPECT_NEAR(right, fitted.right(), 1e-9) << c.name;
    }
}

TEST(KeyboardDrawing, ArrowKeysAreHalfHeightAndSitAtTheBottom)
{
    // The bounds have exactly the drawing's proportions, so nothing is centred or scaled down and
    // one unit is 20 with no offset.
    const QRectF bounds(0, 0, widthUnits * 20, heightUnits * 20); // u = 20
    const double u = 20, g = gapUnits * u;
    QHash<Keycode, QRectF> byCode;
    for (const PlacedKey &key : layout(bounds))
        byCode.insert(key.code, key.rect);
    for (const Keycode code : {arrowLeft, arrowUp, arrowDown, arrowRight}) {
        // A full key is u - g high. Two arrows with a gap of g between them share that height,
        // which leaves (u - 2g) / 2 for each.
        EXPECT_NEAR(byCode.value(code).height(), (u - 2 * g) / 2, 1e-9) << code;
        EXPECT_NEAR(byCode.value(code).width(), u - g, 1e-9) << code;
    }
    EXPECT_NEAR(byCode.value(arrowLeft).bottom(), bounds.bottom(), 1e-9);
    EXPECT_NEAR(byCode.value(arrowDown).bottom(), bounds.bottom(), 1e-9);
    EXPECT_NEAR(byCode.value(arrowUp).bottom() + g, byCode.value(arrowDown).top(), 1e-9);
    // The Shift keys: 2.25 units wide, on the fourth row.
    EXPECT_NEAR(byCode.value(leftShift).width(), 2.25 * u - g, 1e-9);
    EXPECT_NEAR(byCode.value(rightShift).right(), bounds.right(), 1e-9);
    EXPECT_NEAR(byCode.value(leftShift).top(), 3 * u, 1e-9);
}

TEST(KeyboardDrawing, CornersNeverFallUnderTwoPoints)
{
    // 50 gives 8, a share of 0.16. The same share of 4 would be 0.64, so the lower limit of 2
    // applies.
    EXPECT_DOUBLE_EQ(cornerRadius(4), 2.0);
    EXPECT_DOUBLE_EQ(cornerRadius(50), 8.0);
}

TEST(KeyboardDrawing, ShiftKeysOfTheProgramsKeySpace)
{
    EXPECT_EQ(fromShiftKeyCode(56), leftShift);
    EXPECT_EQ(fromShiftKeyCode(60), rightShift);
    // Two numberings meet here. 50 is what keycode() gives for the left side, but it is no Shift
    // key in the numbering that fromShiftKeyCode() reads, so the two must not be mixed.
    EXPECT_EQ(fromShiftKeyCode(50), std::nullopt);
    EXPECT_EQ(keycode(TriggerSide::left), 50);
    EXPECT_EQ(keycode(TriggerSide::right), 62);
}

// One state of the drawing and the look expected for a single key in it. The cases fill the fields
// by position, so a new field or another order changes the meaning of every row.
struct LookCase
{
    const char *name;
    // Empty when no key is marked. The marked key need not be the one under test.
    std::optional<Keycode> marked;
    QSet<Keycode> pressed;
    bool increasedContrast;
    Keycode key;
    QColor fill;
    QColor border; // invalid: none
    double borderWidth;
    bool label;
    bool bold;
};

using Rows::PrintTo;

class KeyLooks : public ::testing::TestWithParam<LookCase>
{
};

TEST_P(KeyLooks, FillBorderAndLabel)
{
    const LookCase &c = GetParam();
    const State state{c.marked, c.pressed, {}, testLook(c.increasedContrast)};
    const KeyLook look = keyLook(c.key, state);
    EXPECT_EQ(look.fill, c.fill);
    EXPECT_DOUBLE_EQ(look.borderWidth, c.borderWidth);
    // Without a border its colour has no meaning, so the cases leave it invalid and it is not
    // compared.
    if (c.borderWidth > 0)
        EXPECT_EQ(look.border, c.border);
    EXPECT_EQ(look.hasLabel, c.label);
    EXPECT_EQ(look.boldLabel, c.bold);
}

// Has to stay equal to quaternaryFill in testLook(), since the cases expect it on keys that are
// neither marked nor pressed.
const QColor quaternary(116, 116, 128, 36);

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyLooks,
    ::testing::Values(
        LookCase{"plainKey", std::nullopt, {}, false, 38, quaternary, {}, 0, false, false},
        LookCase{"plainShiftHasARegularLabel",
                 std::nullopt,
                 {},
                 false,
                 rightShift,
                 quaternary,
                 {},
                 0,
                 true,
                 false},
        LookCase{"markedShift", leftShift, {}, false, leftShift, accentAt(0.2), accentAt(1), 1.5, true, true},
        LookCase{"otherShiftStaysRegular", leftShift, {}, false, rightShift, quaternary, {}, 0, true, false},
        LookCase{"markedWithMoreContrast",
                 rightShift,
                 {},
                 true,
                 rightShift,
                 accentAt(0.2),
                 accentAt(1),
                 2.5,
                 true,
                 true},
        LookCase{"plainWithMoreContrast",
                 rightShift,
                 {},
                 true,
                 38,
                 quaternary,
                 QColor(0, 0, 0, 128),
                 1,
                 false,
                 false},
        LookCase{"pressed", std::nullopt, {38}, false, 38, accentAt(0.55), {}, 0, false, false},
        LookCase{"markedAndPressed",
                 leftShift,
                 {leftShift},
                 false,
                 leftShift,
                 accentAt(0.55),
                 accentAt(1),
                 1.5,
                 true,
                 true},
        LookCase{"escapeIsNotDrawnSoMarksNothing", Keycode(9), {}, false, 9, quaternary, {}, 0, false, false},
        LookCase{"arrowMarked", arrowUp, {}, false, arrowUp, accentAt(0.2), accentAt(1), 1.5, false, false}));

TEST(KeyboardDrawing, PaintsTheMarkedAndPressedKeys)
{
    // 102 is the height that the view gives for a width of 300, so the drawing fills the image.
    QImage image(300, 102, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const State state{rightShift, {38}, {}, testLook()};
    {
        // The painter lives in its own block so that it has finished before the pixels are read.
        QPainter painter(&image);
        paint(painter, QRectF(image.rect()), state);
    }
    QHash<Keycode, QPoint> centres;
    // The points lie 4 pixels in from the left edge at mid-height, which is inside the 1.5 wide
    // border of the marked key.
    for (const PlacedKey &key : layout(QRectF(image.rect())))
        centres.insert(key.code, QPoint(int(key.rect.left() + 4), int(key.rect.center().y())));
    const QColor marked = image.pixelColor(centres.value(rightShift));
    const QColor pressed = image.pixelColor(centres.value(38));
    const QColor plain = image.pixelColor(centres.value(39));
    // On white: the accent at 20 % and at 55 %, the plain key a light grey.
    EXPECT_NEAR(marked.blue(), 255 - 0.2 * (255 - 220), 3);
    EXPECT_NEAR(marked.red(), 255 - 0.2 * 255, 3);
    EXPECT_NEAR(pressed.red(), 255 - 0.55 * 255, 3);
    // The plain fill has equal red and green at alpha 36 of 255, so white drops by about 20 to
    // roughly 235.
    EXPECT_EQ(plain.red(), plain.green());
    EXPECT_LT(plain.red(), 255);
    EXPECT_GT(plain.red(), 220);
    // Between the rows the background shows.
    QRectF aKey;
    for (const PlacedKey &key : layout(QRectF(image.rect())))
        if (key.code == 38)
            aKey = key.rect;
    // The gap is turned from units into pixels. Half of it below the key is the middle of the
    // space between two rows.
    const double gap = gapUnits * image.width() / widthUnits;
    EXPECT_EQ(image.pixelColor(QPointF(aKey.center().x(), aKey.bottom() + gap / 2).toPoint()),
              QColor(Qt::white));
}

TEST(KeyboardDrawingView, FollowsItsWidthAndIsOneImageForScreenReaders)
{
    KeyboardDrawingView view;
    view.setMaximumWidth(300);
    view.setMarked(keycode(TriggerSide::left));
    view.setAccessibleName("Keyboard drawing");
    view.setAccessibleDescription("left ⇧ Shift is marked");
    EXPECT_EQ(view.heightForWidth(300), 102);
    EXPECT_EQ(view.sizeHint().width(), 300);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role(), QAccessible::Graphic);
    EXPECT_EQ(element->text(QAccessible::Name), "Keyboard drawing");
    EXPECT_EQ(element->text(QAccessible::Description), "left ⇧ Shift is marked");
    // The keys are painted and are not children, so a screen reader meets one image with a name
    // and a description.
    EXPECT_EQ(element->childCount(), 0);
}

TEST(KeyboardDrawingView, ReduceMotionChangesAKeyAtOnce)
{
    KeyboardDrawingView view;
    view.setReduceMotion(true);
    view.setPressed({leftShift});
    // pressAmount holds keys whose press is still moving. Without motion it stays empty, and the
    // pressed set alone decides the look.
    EXPECT_TRUE(view.state().pressAmount.isEmpty());
    EXPECT_TRUE(view.state().pressed.contains(leftShift));

    KeyboardDrawingView animated;
    animated.setReduceMotion(false);
    animated.setPressed({leftShift});
    ASSERT_TRUE(animated.state().pressAmount.contains(leftShift));
    // No event loop runs after setPressed(), so the animation cannot have reached its end yet.
    EXPECT_LT(animated.state().pressAmount.value(leftShift), 1.0);
}

} // namespace
