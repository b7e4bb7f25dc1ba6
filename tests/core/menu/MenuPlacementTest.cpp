/*
 * Tests where a menu opens next to its anchor: below it when the menu fits there, otherwise above
 * if it fits, and otherwise on the side with more room. Each table row is turned into an anchor
 * and a screen that leave the given room on both sides, and the resulting origin is compared.
 */
#include "TovrikCore/menu/MenuPlacement.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PlacementCase
{
    const char *name;
    double menuHeight;
    double roomBelow; // between the screen's bottom and the anchor, less the gap
    double roomAbove; // between the anchor and the screen's top, less the gap
    bool above;
};

using Rows::PrintTo;

class MenuPlacementOrigin : public ::testing::TestWithParam<PlacementCase>
{
};

// The anchor is 20 points high at x 130; the screen starts at (-50, 10), so no edge sits at zero.
TEST_P(MenuPlacementOrigin, OpensOnTheSideWithRoom)
{
    const PlacementCase &c = GetParam();
    const double screenBottom = 10;
    const ScreenRect anchor(130, screenBottom + c.roomBelow + MenuPlacement::gap, 60, 20);
    const ScreenRect screen(-50, screenBottom, 1000, c.roomBelow + c.roomAbove + 2 * MenuPlacement::gap + 20);
    // Confirms that the rectangles leave the room the row asks for, with the gap written out as 4,
    // before the placement itself is checked.
    ASSERT_DOUBLE_EQ(anchor.minY() - 4 - screen.minY(), c.roomBelow);
    ASSERT_DOUBLE_EQ(screen.maxY() - anchor.maxY() - 4, c.roomAbove);

    // The y axis points up and the origin is the menu's top edge. For fitsOnlyAbove the anchor
    // spans 160 to 180, so the top lies at 180 + 4 + 200 = 384.
    const ScreenPoint expected{130, c.above ? anchor.maxY() + 4 + c.menuHeight : anchor.minY() - 4};
    EXPECT_EQ(MenuPlacement::origin(c.menuHeight, anchor, screen), expected);
}

// A menu exactly as high as the room counts as fitting, and equal room on both sides falls to
// below.
INSTANTIATE_TEST_SUITE_P(Cases, MenuPlacementOrigin,
                         ::testing::Values(PlacementCase{"fitsBelow", 100, 146, 300, false},
                                           PlacementCase{"exactlyFitsBelow", 146, 146, 300, false},
                                           PlacementCase{"fitsOnlyAbove", 200, 146, 300, true},
                                           PlacementCase{"exactlyFitsAbove", 200, 146, 200, true},
                                           PlacementCase{"fitsNowhereMoreBelow", 200, 146, 100, false},
                                           PlacementCase{"fitsNowhereMoreAbove", 500, 146, 300, true},
                                           PlacementCase{"fitsNowhereEqualRoom", 500, 146, 146, false}),
                         RowName());

TEST(MenuPlacement, XIsNeverClamped)
{
    const ScreenRect screen(0, 0, 800, 600);
    // Only the menu's height is passed in, and x comes from the anchor even when that lies beyond
    // the screen's left edge.
    EXPECT_EQ(MenuPlacement::origin(100, ScreenRect(790, 300, 50, 20), screen), (ScreenPoint{790, 296}));
    EXPECT_EQ(MenuPlacement::origin(100, ScreenRect(-30, 300, 50, 20), screen), (ScreenPoint{-30, 296}));
}

} // namespace
