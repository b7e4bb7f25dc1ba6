/*
 * Tests the ordered menu list that splits a fixed set of known entries into shown ones, in a
 * chosen order, and hidden ones, in the set's own order. The tests build it from a given list,
 * show and hide entries, ask for number keys, and move entries in two ways: swapping by an offset
 * and dropping dragged ones at a position.
 */
#include "TovrikCore/menu/MenuArrangement.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Arrangement = MenuArrangement<std::string>;
using List = std::vector<std::string>;

const List five = {"a", "b", "c", "d", "e"};

TEST(MenuArrangement, KeepsTheFirstOccurrenceOfEachKnownEntry)
{
    const Arrangement arrangement(five, {"c", "x", "a", "c", "b", "x", "a"});
    EXPECT_EQ(arrangement.shown(), (List{"c", "a", "b"}));
    EXPECT_EQ(arrangement.hidden(), (List{"d", "e"}));
    EXPECT_EQ(arrangement.all(), five);
    EXPECT_TRUE(Arrangement(five, {}).shown().empty());
    EXPECT_EQ(Arrangement(five, {}).hidden(), five);
}

TEST(MenuArrangement, ShowingAndHiding)
{
    Arrangement arrangement(five, {"b", "a"});
    const Arrangement before = arrangement;
    // None of these three calls changes anything: a is shown already, c is hidden already and x is
    // not a known entry.
    arrangement.setShown("a", true);
    arrangement.setShown("c", false);
    arrangement.setShown("x", true);
    EXPECT_EQ(arrangement, before);

    arrangement.setShown("d", true);
    EXPECT_EQ(arrangement.shown(), (List{"b", "a", "d"}));
    EXPECT_TRUE(arrangement.isShown("d"));
    arrangement.setShown("b", false);
    EXPECT_EQ(arrangement.shown(), (List{"a", "d"}));
    EXPECT_EQ(arrangement.hidden(), (List{"b", "c", "e"}));
    EXPECT_FALSE(arrangement.isShown("b"));
}

TEST(MenuArrangement, NumberKeysForTheFirstNine)
{
    List all;
    for (char c = 'a'; c <= 'k'; ++c)
        all.push_back(std::string(1, c));
    // The entries a to k are eleven, and leaving out the last shows ten, so j is shown in tenth
    // place and still gets no key.
    const Arrangement arrangement(all, {all.begin(), all.end() - 1});
    EXPECT_EQ(arrangement.numberKey("a"), 1);
    EXPECT_EQ(arrangement.numberKey("i"), 9);
    EXPECT_EQ(arrangement.numberKey("j"), std::nullopt);
    EXPECT_EQ(arrangement.numberKey("k"), std::nullopt); // hidden
}

TEST(MenuArrangement, MoveBySwapping)
{
    Arrangement arrangement(five, {"a", "b", "c"});
    // Steps that would leave the list are ignored rather than cut to its ends.
    arrangement.move("a", -1);
    arrangement.move("c", 1);
    arrangement.move("b", 5);
    arrangement.move("d", 1); // hidden
    EXPECT_EQ(arrangement.shown(), (List{"a", "b", "c"}));
    // The two entries trade places and b stays put; taking a out and inserting it again would give
    // b, c, a.
    arrangement.move("a", 2);
    EXPECT_EQ(arrangement.shown(), (List{"c", "b", "a"}));
    arrangement.move("a", -1);
    EXPECT_EQ(arrangement.shown(), (List{"c", "a", "b"}));
}

struct DragCase
{
    const char *name;
    std::vector<int> sources;
    int destination;
    List expected;
};

using Rows::PrintTo;

class MenuArrangementDrag : public ::testing::TestWithParam<DragCase>
{
};

TEST_P(MenuArrangementDrag, MovesTheDraggedEntries)
{
    Arrangement arrangement(five, five);
    arrangement.move(GetParam().sources, GetParam().destination);
    EXPECT_EQ(arrangement.shown(), GetParam().expected);
}

// The destination counts positions before the dragged entries are taken out. With sources 3 and 0
// and destination 2, a and d go in front of c, in list order and not in source order. A
// destination equal to the size, 5, means the end; 6 or -1 leaves the list as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuArrangementDrag,
    ::testing::Values(DragCase{"twoDownwards", {0, 1}, 3, {"c", "a", "b", "d", "e"}},
                      DragCase{"lastToFirst", {4}, 0, {"e", "a", "b", "c", "d"}},
                      DragCase{"toTheEnd", {1}, 5, {"a", "c", "d", "e", "b"}},
                      DragCase{"sourcesInAnyOrder", {3, 0}, 2, {"b", "a", "d", "c", "e"}},
                      DragCase{"invalidSourcesIgnored", {-1, 9, 2}, 0, {"c", "a", "b", "d", "e"}},
                      DragCase{"onlyInvalidSources", {7}, 0, five},
                      DragCase{"destinationPastTheEnd", {0}, 6, five},
                      DragCase{"negativeDestination", {0}, -1, five}),
    RowName());

} // namespace
