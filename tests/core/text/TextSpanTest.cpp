/*
 * Checks how a span of UTF-16 text is cut out or replaced, and how a selection moves when another
 * part of the text is edited. Two tables drive the two halves: each row of the first asks for the
 * substring and for the replaced text by two routes, and each row of the second compares a lenient
 * answer with a strict one. Spans are written {location, length}.
 */
#include "TovrikCore/text/TextSpan.h"
#include "RowName.h"

#include <gtest/gtest.h>

namespace {

// "a😀b" is a, a surrogate pair, b; "e\u0301" is e with a combining acute accent.
const QString emojiText = QStringLiteral("a\U0001F600b");
const QString accentText = QStringLiteral("ce\u0301!");

struct SpanCase
{
    const char *name;
    QString text;
    // Both numbers count UTF-16 units: in emojiText the emoji fills units 1 and 2, so {1, 2} takes
    // it whole while {2, 2} begins in its middle.
    TextSpan span;
    std::optional<QString> substring;
    std::optional<QString> replaced; // the text with the span replaced by "XY"
};

using Rows::PrintTo;

class SpanInText : public ::testing::TestWithParam<SpanCase>
{
};

TEST_P(SpanInText, TakesAndReplacesWholeCharactersOnly)
{
    const SpanCase &c = GetParam();
    EXPECT_EQ(c.span.substring(c.text), c.substring);
    EXPECT_EQ(c.span.replacing(c.text, QStringLiteral("XY")), c.replaced);
    // Both routes must agree, refusals included. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ((TextReplacement{c.span, QStringLiteral("XY")}.applied(c.text)), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpanInText,
    ::testing::Values(SpanCase{"middle", "hello world", {6, 5}, "world", "hello XY"},
                      SpanCase{"emptyAtEnd", "abc", {3, 0}, "", "abcXY"},
                      SpanCase{"wholeText", "abc", {0, 3}, "abc", "XY"},
                      SpanCase{"pastEnd", "abc", {2, 2}, std::nullopt, std::nullopt},
                      SpanCase{"startPastEnd", "abc", {4, 0}, std::nullopt, std::nullopt},
                      SpanCase{"negativeLocation", "abc", {-1, 2}, std::nullopt, std::nullopt},
                      // A negative length would put the text after the span before its start: "abcde" with
                      // (3,-2) replaced would read "abc" + "XY" + "bcde", repeating "bc".
                      SpanCase{"negativeLength", "abcde", {3, -2}, std::nullopt, std::nullopt},
                      SpanCase{"wholeSurrogatePair", emojiText, {1, 2}, QStringLiteral("\U0001F600"), "aXYb"},
                      SpanCase{"startsInsideSurrogatePair", emojiText, {2, 2}, std::nullopt, std::nullopt},
                      SpanCase{"endsInsideSurrogatePair", emojiText, {0, 2}, std::nullopt, std::nullopt},
                      SpanCase{"endsBeforeCombiningMark", accentText, {0, 2}, std::nullopt, std::nullopt},
                      SpanCase{"letterWithItsMark", accentText, {1, 2}, QStringLiteral("e\u0301"), "cXY!"}),
    RowName());

struct AdjustCase
{
    const char *name;
    TextSpan selection;
    TextSpan edit;
    int newLength;
    TextSpan adjusted;
    // Empty where the selection overlaps the edit: adjusted still has to answer with a caret
    // there, shifted declines.
    std::optional<TextSpan> shifted;
};

class SpanAfterEdit : public ::testing::TestWithParam<AdjustCase>
{
};

TEST_P(SpanAfterEdit, FollowsTheEdit)
{
    const AdjustCase &c = GetParam();
    const QString newText(c.newLength, QLatin1Char('n'));
    EXPECT_EQ(c.selection.adjusted(c.edit, newText), c.adjusted);
    EXPECT_EQ(c.selection.shifted(TextReplacement{c.edit, newText}), c.shifted);
}

// Eight units in place of five move what follows by 3, so {20, 3} becomes {23, 3}; two in place of
// five move {15, 3} to {12, 3}. A partial overlap collapses to a caret after the new text, at 10 +
// 8 = 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpanAfterEdit,
    ::testing::Values(AdjustCase{"sameAsEditBecomesNewText", {10, 5}, {10, 5}, 8, {10, 8}, std::nullopt},
                      AdjustCase{"insideEditBecomesCaretAfterIt", {12, 2}, {10, 5}, 8, {18, 0}, std::nullopt},
                      AdjustCase{"overlappingStartBecomesCaret", {8, 4}, {10, 5}, 8, {18, 0}, std::nullopt},
                      AdjustCase{"afterEditMovesByTheChange", {20, 3}, {10, 5}, 8, {23, 3}, TextSpan{23, 3}},
                      AdjustCase{"startingAtEditEndMoves", {15, 3}, {10, 5}, 2, {12, 3}, TextSpan{12, 3}},
                      AdjustCase{"endingAtEditStartStays", {5, 5}, {10, 5}, 8, {5, 5}, TextSpan{5, 5}},
                      AdjustCase{"beforeEditStays", {0, 3}, {10, 5}, 0, {0, 3}, TextSpan{0, 3}}),
    RowName());

TEST(TextReplacement, MeasuresWhatItInserted)
{
    // The emoji is two units and the mark one, so three units replace three; counted as visible
    // characters the delta would be -1.
    const TextReplacement edit{{4, 3}, QStringLiteral("\U0001F600!")};
    EXPECT_EQ(edit.delta(), 0);
    EXPECT_EQ(edit.insertedRange(), (TextSpan{4, 3}));
}

} // namespace
