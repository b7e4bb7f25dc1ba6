/*
 * Checks the bookkeeping for several jobs that each mean to replace a range of text, possibly in
 * the same field. A job begins with its range and the field's text, verify says whether its write
 * may still go ahead, and after a write shiftOthers moves the remaining jobs of that field or
 * invalidates them. What an entry holds for this is the text before the range and the field's
 * length. Ranges are a start and a length in UTF-16 units, so an emoji takes two.
 */
#include "TovrikCore/text/JobBook.h"
#include "RowName.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the application's field identifier (process and element).
struct Field
{
    int pid;
    int element;
    friend bool operator==(const Field &, const Field &) = default;
};

// The same process with two elements, so the two fields differ in the element alone.
const Field editor{100, 1};
const Field otherField{100, 2};

// A text of `length` units with `inner` at `at`, built from letters that occur nowhere else.
QString fieldWith(int length, int at, const QString &inner)
{
    // Replaces as many dots as the inner text has units, so the field keeps the asked length as
    // long as the inner text fits.
    QString text(length, QLatin1Char('.'));
    text.replace(at, inner.size(), inner);
    return text;
}

// Five units become the eight of "rewrote!", so everything behind the edit moves by three: the
// second job goes from 40 to 43 and the field length from 60 to 63. Its prefix must be rebuilt
// with the new words, or verify would compare against text that is gone.
TEST(JobBook, SecondJobOfAFieldFollowsTheFirstJobsWrite)
{
    const QString field = fieldWith(60, 10, "first").replace(40, 5, "other");
    JobBook<Field> book;
    const auto first = book.begin(editor, {10, 5}, field);
    const auto second = book.begin(editor, {40, 5}, field);

    ASSERT_TRUE(book.verify(first, field, "first"));
    const QString written = *TextSpan{10, 5}.replacing(field, "rewrote!");
    // Told after the write, with the range as it was before it and the text that now stands there.
    book.shiftOthers(first, editor, {10, 5}, "rewrote!");

    const auto &entry = book.entries.at(second);
    EXPECT_EQ(book.range(second), (TextSpan{43, 5}));
    EXPECT_EQ(entry.fieldLength, 63);
    EXPECT_EQ(entry.prefix, written.left(43));
    EXPECT_TRUE(entry.prefix->contains("rewrote!"));
    EXPECT_TRUE(book.verify(second, written, "other"));
    // The writer's own entry is not touched by its own write.
    EXPECT_EQ(book.range(first), (TextSpan{10, 5}));
}

struct ShiftCase
{
    const char *name;
    TextSpan other;
    // Empty when the edit makes the job invalid.
    std::optional<TextSpan> afterShift;
};

using Rows::PrintTo;

class JobBookShift : public ::testing::TestWithParam<ShiftCase>
{
};

// The writer rewrites 10-20 of a 40-unit field with a text four units longer.
TEST_P(JobBookShift, MovesOrInvalidatesTheOtherJob)
{
    const ShiftCase &c = GetParam();
    const QString field(40, QLatin1Char('x'));
    JobBook<Field> book;
    const auto writer = book.begin(editor, {10, 10}, field);
    const auto other = book.begin(editor, c.other, field);
    const auto elsewhere = book.begin(otherField, c.other, field);

    // Fourteen units over ten, so jobs behind the edit move by four.
    book.shiftOthers(writer, editor, {10, 10}, QString(14, QLatin1Char('y')));

    EXPECT_EQ(book.range(other), c.afterShift);
    EXPECT_EQ(book.range(elsewhere), c.other) << "another field's job never moves";
    if (c.afterShift) {
        // The length grows from 40 to 44 even for the job that stays in place, since it describes
        // the whole field.
        EXPECT_EQ(book.entries.at(other).fieldLength, 44);
    }
}

// The edit covers 10 up to but not including 20. Touching it is no overlap: a job at 0-10 stays
// and one starting at 20 moves to 24. A job sharing even one unit, such as 5-11, is invalidated,
// because the text it was begun with has been partly replaced.
INSTANTIATE_TEST_SUITE_P(Cases, JobBookShift,
                         ::testing::Values(ShiftCase{"overlapsTheEnd", {15, 10}, std::nullopt},
                                           ShiftCase{"overlapsTheStart", {5, 6}, std::nullopt},
                                           ShiftCase{"inside", {12, 2}, std::nullopt},
                                           ShiftCase{"startsWhereTheEditEndsMoves", {20, 5}, TextSpan{24, 5}},
                                           ShiftCase{"endsWhereTheEditStartsStays", {0, 10}, TextSpan{0, 10}},
                                           ShiftCase{"farAfterMoves", {30, 5}, TextSpan{34, 5}}),
                         RowName());

// Invalidation reaches the other jobs of the same field, but neither the caller's own job nor the
// one in another field.
TEST(JobBook, InvalidatedJobStaysInvalidAndIsRefused)
{
    const QString field = fieldWith(30, 20, "later");
    JobBook<Field> book;
    const auto writer = book.begin(editor, {0, 5}, field);
    const auto other = book.begin(editor, {20, 5}, field);
    const auto elsewhere = book.begin(otherField, {20, 5}, field);

    book.invalidateOthers(writer, editor);
    EXPECT_EQ(book.range(other), std::nullopt);
    EXPECT_FALSE(book.verify(other, field, "later"));
    EXPECT_TRUE(book.range(writer));
    EXPECT_TRUE(book.range(elsewhere));

    // A later shift never brings the range back.
    book.shiftOthers(writer, editor, {0, 5}, "x");
    EXPECT_EQ(book.range(other), std::nullopt);
}

TEST(JobBook, PrefixThatCannotBeRebuiltInvalidatesTheJob)
{
    // The other job's prefix is "ab😀cd"; an edit claimed at 3-4 would split the emoji in it.
    const QString field = QStringLiteral("ab\U0001F600cdTARGET");
    JobBook<Field> book;
    // Begun without the field's text, so nothing contradicts a range that starts inside the emoji.
    // The pair takes units 2 and 3, and the edit covers its second half.
    const auto writer = book.begin(editor, {3, 1}, std::nullopt);
    const auto other = book.begin(editor, {6, 6}, field);
    book.shiftOthers(writer, editor, {3, 1}, "x");
    EXPECT_EQ(book.range(other), std::nullopt);
    EXPECT_EQ(book.entries.at(other).prefix, std::nullopt);
}

struct VerifyCase
{
    const char *name;
    std::optional<QString> fieldAtBegin;
    std::optional<QString> fieldNow;
    QString expected;
    // Whether verify must allow the write.
    bool mayWrite;
};

class JobBookVerify : public ::testing::TestWithParam<VerifyCase>
{
};

// Every job stands at 4-9 of its field.
TEST_P(JobBookVerify, AllowsAWriteOnlyOverTheCopiedText)
{
    const VerifyCase &c = GetParam();
    JobBook<Field> book;
    const auto job = book.begin(editor, {4, 5}, c.fieldAtBegin);
    EXPECT_EQ(book.verify(job, c.fieldNow, c.expected), c.mayWrite);
}

// In an unchanged field the text at 4-9 must match the copy, line endings aside. When text was
// appended, the copied text must also occur just once: a second "hello" leads to a refusal even
// though the first still stands in place. A job begun without readable text has nothing to compare
// and is allowed. In the emoji row the range takes "hell" and half of the pair, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobBookVerify,
    ::testing::Values(
        VerifyCase{"unchangedField", "One hello there", "One hello there", "hello", true},
        VerifyCase{"copiedTextChanged", "One hello there", "One jello there", "hello", false},
        VerifyCase{"textBeforeChanged", "One hello there", "Two hello there", "hello", false},
        VerifyCase{"fieldNowUnreadable", "One hello there", std::nullopt, "hello", false},
        VerifyCase{"appendedAndUnique", "One hello there", "One hello there, friend", "hello", true},
        VerifyCase{"appendedAndRepeated", "One hello there", "One hello there, hello", "hello", false},
        VerifyCase{"begunUnreadable", std::nullopt, "anything else at all", "hello", true},
        VerifyCase{"crlfFieldAgainstLfCopy", "One ab\r\nc there", "One ab\r\nc there", "ab\nc", true},
        VerifyCase{"fieldShrankBeforeRange", "One hello there", "One hell", "hello", false},
        VerifyCase{"rangeEndsInsideEmoji", "One hell\U0001F600 there", "One hell\U0001F600 there", "hell",
                   false}),
    RowName());

TEST(JobBook, BeginInsideASurrogatePairRecordsNoPrefix)
{
    JobBook<Field> book;
    // The pair takes units 1 and 2, so position 2 falls between its halves and the text before it
    // cannot be cut cleanly. The job keeps its range but records neither prefix nor length.
    const auto job = book.begin(editor, {2, 3}, QStringLiteral("a\U0001F600bcd"));
    EXPECT_EQ(book.entries.at(job).prefix, std::nullopt);
    EXPECT_EQ(book.entries.at(job).fieldLength, std::nullopt);
    EXPECT_EQ(book.range(job), (TextSpan{2, 3}));
}

TEST(JobBook, IdentifiersAreNeverReused)
{
    JobBook<Field> book;
    EXPECT_TRUE(book.isEmpty());
    const auto first = book.begin(editor, {0, 1}, "a");
    book.finish(first);
    // Finishing a job twice, or one that is not in the book, changes nothing.
    book.finish(first);
    book.finish(42);
    EXPECT_TRUE(book.isEmpty());
    const auto second = book.begin(editor, {0, 1}, "a");
    // A late caller still holding the first identifier must not reach the second job, though both
    // have the same field and range.
    EXPECT_NE(second, first);
    EXPECT_EQ(book.range(first), std::nullopt);
    EXPECT_FALSE(book.verify(first, "a", "a"));
}

} // namespace
