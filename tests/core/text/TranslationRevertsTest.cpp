/*
 * Exercises a memory that leads from a translated text back to the text it came from. record takes
 * the translation, its original and an instant in seconds; original looks up a selected text at a
 * later instant and answers only while the entry is young enough. Entries are kept oldest first,
 * and both their age and a cap on their number limit the list.
 */
#include "TovrikCore/text/TranslationReverts.h"
#include "RowName.h"

#include <gtest/gtest.h>

namespace {

TEST(TranslationReverts, PutsTheOriginalBackInTheSelectionsWhiteSpace)
{
    TranslationReverts reverts;
    // The white space around both recorded texts is dropped; what comes back wears the white space
    // of the selection instead.
    reverts.record(" Bonjour le monde\n", "  Hello world ", 10);
    EXPECT_EQ(reverts.original("\tBonjour le monde  ", 20), "\tHello world  ");
    EXPECT_EQ(reverts.original("Bonjour le monde", 20), "Hello world");
    // White space is Unicode's: a no-break space and an em space count, a zero-width space does not.
    EXPECT_EQ(reverts.original(QStringLiteral("\u00a0Bonjour le monde\u2003"), 20),
              QStringLiteral("\u00a0Hello world\u2003"));
    // The zero-width space therefore stays part of the looked-up text, which then matches no
    // entry.
    EXPECT_EQ(reverts.original(QStringLiteral("\u200bBonjour le monde"), 20), std::nullopt);
}

TEST(TranslationReverts, MatchesAcrossLineEndingsAndComposition)
{
    TranslationReverts reverts;
    reverts.record("Ligne un\r\nLigne deux", "Line one\nLine two", 0);
    EXPECT_EQ(reverts.original("Ligne un\nLigne deux", 1), "Line one\nLine two");
    // Recorded with a single composed letter and looked up as e plus a combining accent, so both
    // forms must lead to one key.
    reverts.record(QStringLiteral("caf\u00e9"), "coffee", 0);
    EXPECT_EQ(reverts.original(QStringLiteral("cafe\u0301"), 1), "coffee");
}

TEST(TranslationReverts, RecordsNothingThatChangedNothing)
{
    TranslationReverts reverts;
    reverts.record("Same text\r\n", "  Same text\n", 0);
    // A blank translation would leave an empty key that any blank selection matches, and a blank
    // original would restore nothing.
    reverts.record("   ", "Hello", 0);
    reverts.record("Bonjour", " \n", 0);
    EXPECT_TRUE(reverts.entries.isEmpty());
    EXPECT_EQ(reverts.original("   ", 1), std::nullopt);
}

TEST(TranslationReverts, TwoOriginalsOfOneTranslationRestoreNeither)
{
    TranslationReverts reverts;
    reverts.record("Salut", "Hi", 0);
    reverts.record("Salut", "Hello", 5);
    ASSERT_EQ(reverts.entries.size(), 1);
    // The entry stays as a marker without an original. If it were removed, the next recording of
    // "Salut" would look like the first and be restored.
    EXPECT_EQ(reverts.entries.last().original, std::nullopt);
    EXPECT_EQ(reverts.original("Salut", 6), std::nullopt);

    // Once one of them is forgotten, a third recording cannot restore the ambiguity either.
    reverts.record("Salut", "Hi", 7);
    EXPECT_EQ(reverts.original("Salut", 8), std::nullopt);
}

TEST(TranslationReverts, SameOriginalTwiceKeepsItAndMovesItToTheEnd)
{
    TranslationReverts reverts;
    reverts.record("Salut", "Hi", 0);
    reverts.record("Merci", "Thanks", 1);
    // Trimmed, " Hi\n" is the same original, so this is no conflict; the entry takes the new
    // instant and moves last, which keeps the list in order of age.
    reverts.record("Salut", " Hi\n", 2);
    ASSERT_EQ(reverts.entries.size(), 2);
    EXPECT_EQ(reverts.entries.last().key, "Salut");
    EXPECT_EQ(reverts.entries.last().original, "Hi");
    EXPECT_EQ(reverts.entries.last().at, 2);
}

struct LifetimeCase
{
    const char *name;
    double askedAt;
    bool found;
};

using Rows::PrintTo;

class RevertLifetime : public ::testing::TestWithParam<LifetimeCase>
{
};

TEST_P(RevertLifetime, LastsJustUnderTenMinutes)
{
    TranslationReverts reverts;
    reverts.record("Hallo", "Hello", 1000);
    // The limit is exclusive: an age of 599.9 is found, 600 is not.
    EXPECT_EQ(reverts.original("Hallo", 1000 + GetParam().askedAt).has_value(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, RevertLifetime,
                         ::testing::Values(LifetimeCase{"atOnce", 0, true},
                                           LifetimeCase{"justBefore", 599.9, true},
                                           LifetimeCase{"atTheLifetime", 600, false},
                                           LifetimeCase{"later", 3600, false}),
                         RowName());

TEST(TranslationReverts, PruneKeepsYoungerEntriesInOrder)
{
    TranslationReverts reverts;
    reverts.record("Eins", "One", 0);
    reverts.record("Zwei", "Two", 100);
    reverts.record("Drei", "Three", 200);
    // The ages are now 650, 550 and 450, so only "Eins" has reached 600.
    reverts.prune(650);
    ASSERT_EQ(reverts.entries.size(), 2);
    EXPECT_EQ(reverts.entries[0].key, "Zwei");
    EXPECT_EQ(reverts.entries[1].key, "Drei");
    // Recording also prunes, with its own instant as now.
    reverts.record("Vier", "Four", 800);
    // At 800 "Zwei" is 700 old and "Drei" exactly 600, so only "Vier" is left.
    ASSERT_EQ(reverts.entries.size(), 1);
}

TEST(TranslationReverts, KeepsTheNewestSixteen)
{
    TranslationReverts reverts;
    // One more than the limit. No entry is older than 20 when asked for, so "T0" is lost to the
    // cap and not to its age.
    for (int i = 0; i < 17; ++i)
        reverts.record(QStringLiteral("T%1").arg(i), QStringLiteral("O%1").arg(i), i);
    ASSERT_EQ(reverts.entries.size(), TranslationReverts::limit);
    EXPECT_EQ(reverts.original("T0", 20), std::nullopt);
    EXPECT_EQ(reverts.original("T1", 20), "O1");
    EXPECT_EQ(reverts.original("T16", 20), "O16");
}

} // namespace
