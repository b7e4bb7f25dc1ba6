#include "RowName.h"
#include "Tovrik/hud/HUDController.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase
{
    const char *name;
    ScreenRect anchor;
    ScreenRect visible;
    ScreenPoint origin; // of the chip window
    bool below;
};

using Rows::PrintTo;

class ChipPlacementTable : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(ChipPlacementTable, PlacesTheChipNextToItsAnchor)
{
    const PlacementCase &c = GetParam();
    const ChipPlacement::Result placed = ChipPlacement::place(c.anchor, c.visible);
    EXPECT_DOUBLE_EQ(placed.origin.x, c.origin.x);
    EXPECT_DOUBLE_EQ(placed.origin.y, c.origin.y);
    EXPECT_EQ(placed.below, c.below);
}

const ScreenRect screen(0, 0, 1280, 774);

INSTANTIATE_TEST_SUITE_P(
    Cases, ChipPlacementTable,
    ::testing::Values(
        // Above: the area's bottom 6 over the anchor's top, the window 16 further out.
        PlacementCase{"above", ScreenRect(300, 400, 80, 18), screen, ScreenPoint{284, 408}, false},
        // 38 below the top still fits above (6 gap + 32 area)...
        PlacementCase{"exactlyFits", ScreenRect(300, 774 - 38 - 18, 80, 18), screen,
                      ScreenPoint{284, 742 - 16}, false},
        // ...37 does not: below, the area's top 6 under the anchor.
        PlacementCase{"flipsBelow", ScreenRect(300, 774 - 37 - 18, 80, 18), screen,
                      ScreenPoint{284, 719 - 6 - 32 - 16}, true},
        // The right edge keeps the area 200 inside the visible frame; the flag is not the clamp's.
        PlacementCase{"rightEdge", ScreenRect(1270, 400, 10, 18), screen, ScreenPoint{1080 - 16, 408}, false},
        PlacementCase{"leftOfScreen", ScreenRect(-50, 400, 10, 18), screen, ScreenPoint{-16, 408}, false},
        // Below the bottom: clamped up into the frame, still flagged by the flip only.
        PlacementCase{"bottomClamp", ScreenRect(300, -100, 10, 10), screen, ScreenPoint{284, -16}, false},
        // A frame narrower than the clamp: the upper bound wins.
        PlacementCase{"narrowFrame", ScreenRect(50, 50, 10, 10), ScreenRect(0, 0, 150, 20),
                      ScreenPoint{-50 - 16, -12 - 16}, true}),
    RowName());

TEST(ChipPlacement, PillSitsNearestTheText)
{
    const ScreenRect window(100, 200, 320, 64);
    EXPECT_EQ(ChipPlacement::pillOrigin(window, false), (ScreenPoint{116, 216}));
    EXPECT_EQ(ChipPlacement::pillOrigin(window, true), (ScreenPoint{116, 264 - 16 - 22}));
}

} // namespace
