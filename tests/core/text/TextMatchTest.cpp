/*
 * Checks the text comparisons that decide whether a selection is still the same and whether a
 * replacement arrived. They share one idea of equality: line endings and the composition of
 * accented letters do not matter, while case and the number of spaces do. The other checks build
 * on it by counting occurrences, trying out replacements and comparing ranges or lengths. Where
 * the evidence is ambiguous, the expected answer is no.
 */
#include "TovrikCore/text/TextMatch.h"
#include "RowName.h"

#include <gtest/gtest.h>

namespace {

TEST(TextMatchSameText, IgnoresLineEndingsAndCompositionOnly)
{
    EXPECT_TRUE(TextMatch::sameText("one\r\ntwo\rthree", "one\ntwo\nthree"));
    EXPECT_TRUE(TextMatch::sameText(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")));
    // A CR LF pair is one line break, so it does not equal two.
    EXPECT_FALSE(TextMatch::sameText("one\r\n", "one\n\n"));
    EXPECT_FALSE(TextMatch::sameText("Text", "text"));
    EXPECT_FALSE(TextMatch::sameText("a b", "a  b"));
}

struct CountCase
{
    const char *name;
    QString needle;
    QString text;
    // Never above two, the point at which the text is known not to be unique.
    int count;
};

using Rows::PrintTo;

class OccurrenceCount : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(OccurrenceCount, CountsUpToTwo)
{
    EXPECT_EQ(TextMatch::occurrenceCount(GetParam().needle, GetParam().text), GetParam().count);
}

// In the first row "aa" stands at 0 and again at 1 of "aaa", so overlapping finds count
// separately. An empty needle counts as absent, not as found everywhere.
const CountCase kCounts[] = {
    {"overlappingCount", "aa", "aaa", 2},
    {"emptyNeedle", "", "abc", 0},
    {"once", "b", "abc", 1},
    {"absent", "x", "abc", 0},
    {"manyCapped", "a", "aaaaa", 2},
    {"acrossLineEndings", "x\ny", "x\r\ny and x\ry", 2},
    // "e" inside "é" (e + combining accent) is not a whole character.
    {"notInsideACharacter", "e", QStringLiteral("cafe\u0301 e"), 1},
    {"caseSensitive", "A", "aaa", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, OccurrenceCount, ::testing::ValuesIn(kCounts), RowName());

TEST(TextMatchPasteLanded, FindsTheOccurrenceThatWasReplaced)
{
    // The second "cat" was selected and replaced; replacing the first would not give this text.
    EXPECT_TRUE(TextMatch::pasteLanded("cat", "dog", "cat and cat", "cat and dog"));
    EXPECT_TRUE(TextMatch::pasteLanded("cat", "dog", "cat and cat", "dog and cat"));
    // The old text is found although the field has CR LF where the copy has LF.
    EXPECT_TRUE(TextMatch::pasteLanded("a\nb", "c", "x a\r\nb", "x c"));
    // Only one occurrence may have been replaced. Here both changed, which no single paste gives.
    EXPECT_FALSE(TextMatch::pasteLanded("cat", "dog", "cat and cat", "dog and dog"));
    EXPECT_FALSE(TextMatch::pasteLanded("cat", "dog", "a bird", "a dog"));
    // An empty old text marks no place to replace, so even a plausible result is refused.
    EXPECT_FALSE(TextMatch::pasteLanded("", "dog", "cat", "dogcat"));
}

// The stored selection comes first and the fresh one after it. Either may lack its range or its
// text.
struct SelectionCase
{
    const char *name;
    std::optional<TextSpan> range;
    std::optional<QString> text;
    std::optional<TextSpan> freshRange;
    std::optional<QString> freshText;
    bool same;
};

class SameSelection : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(SameSelection, ComparesRangeThenText)
{
    const SelectionCase &c = GetParam();
    EXPECT_EQ(TextMatch::sameSelection(c.range, c.text, c.freshRange, c.freshText), c.same);
}

const TextSpan at3{3, 4};

// A stored range must be met by an equal fresh one. Equal ranges suffice when no text was stored,
// but a stored text that cannot be read again counts as a change. Without ranges the texts decide,
// and with nothing at all to compare the answer is no.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameSelection,
    ::testing::Values(SelectionCase{"sameRangeAndText", at3, "word", at3, "word", true},
                      SelectionCase{"rangeMoved", at3, "word", TextSpan{4, 4}, "word", false},
                      SelectionCase{"freshRangeMissing", at3, "word", std::nullopt, "word", false},
                      SelectionCase{"storedWithoutText", at3, std::nullopt, at3, std::nullopt, true},
                      SelectionCase{"freshWithoutText", at3, "word", at3, std::nullopt, false},
                      SelectionCase{"textChanged", at3, "word", at3, "ward", false},
                      SelectionCase{"lineEndingsDiffer", at3, "a\nb", at3, "a\r\nb", true},
                      SelectionCase{"noRangesSameText", std::nullopt, "word", std::nullopt, "word", true},
                      SelectionCase{"noRangeNoText", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    false},
                      SelectionCase{"noStoredRangeTextChanged", std::nullopt, "word", at3, "other", false}),
    RowName());

struct LandedCase
{
    const char *name;
    std::optional<QString> found;
    QString old;
    // The field's length before the write and after it, each empty when it could not be read.
    std::optional<qint64> before;
    std::optional<qint64> after;
    bool landed;
};

class NewTextLanded : public ::testing::TestWithParam<LandedCase>
{
};

// Every row writes "new text" (8 units) over a range of 3 units.
TEST_P(NewTextLanded, ConfirmsOnlyAnUnambiguousWrite)
{
    const LandedCase &c = GetParam();
    // The lengths agree when the new one is the old one less 3 plus 8, so 10 must become 15.
    EXPECT_EQ(TextMatch::newTextLanded(c.found, c.old, c.before, c.after, TextSpan{2, 3}, "new text"),
              c.landed);
}

// The new text must be found in any case, and agreeing lengths then confirm it. With a length
// missing, the old and new texts must be distinct enough: if either begins with the other, as "new
// text" begins with "new", what was found could still be the old text.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewTextLanded,
    ::testing::Values(LandedCase{"nothingFound", std::nullopt, "old", 10, 15, false},
                      LandedCase{"otherTextFound", "old text", "old", 10, 15, false},
                      LandedCase{"lengthsAgree", "new text", "old", 10, 15, true},
                      LandedCase{"lengthsDisagree", "new text", "old", 10, 14, false},
                      LandedCase{"noLengthsDistinctTexts", "new text", "old", std::nullopt, 15, true},
                      // Without both lengths, text that still begins like the old one may be it.
                      LandedCase{"noLengthsOldIsPrefix", "new text", "new", 10, std::nullopt, false},
                      LandedCase{"noLengthsNewIsPrefix", "new text", "new text and more", std::nullopt,
                                 std::nullopt, false}),
    RowName());

} // namespace
