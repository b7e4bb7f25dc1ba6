/*
 * Checks the clean-up of a model's reply against the text the user had selected, and the small
 * value types that describe a rewrite. The clean-up trims the reply, takes off wrappers the
 * selection did not have (tags, code fences, quotes), and puts the selection's own outer white
 * space back. The four suites run through one parameterised test, each covering one kind of
 * wrapper or the white space. The remaining tests fix raw values, labels, English texts and
 * equality.
 */
#include "TovrikCore/model/Rewrite.h"
#include "RowName.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The result is dereferenced unchecked, so the code must be one that Language recognises.
Language lang(const char *code)
{
    return *Language::fromIdentifier(QString::fromUtf8(code));
}

struct CleanCase
{
    const char *name;
    QString reply;
    // The selected text, which decides what may be removed and supplies the outer white space of
    // the result.
    QString original;
    QString expected;
};

using Rows::PrintTo;

class CleanReply : public ::testing::TestWithParam<CleanCase>
{
};

TEST_P(CleanReply, StripsWhatTheSelectionDidNotHave)
{
    const CleanCase &c = GetParam();
    EXPECT_EQ(Rewrite::cleanReply(c.reply, c.original), c.expected);
}

// In the first row the line breaks and tags go, leaving "Hello", and the selection's trailing
// space makes it "Hello ". Tags stay only if the selection had both; an opening tag alone does not
// protect them. In the last row the combining accent merges with the final ">" into one character,
// so the reply no longer ends with the tag.
INSTANTIATE_TEST_SUITE_P(
    Tags, CleanReply,
    ::testing::Values(CleanCase{"tagsAndLineBreaks", "\n<text>Hello</text>\n", "Hello ", "Hello "},
                      CleanCase{"onlyTheTags", "<text></text>", "Hi", ""},
                      CleanCase{"selectionHadTags", "<text></text>", "<text>x</text>", "<text></text>"},
                      CleanCase{"selectionOnlyBeganWithTag", "<text>x</text>", "<text>x", "x"},
                      CleanCase{"innerPartTrimmed", "<text>  a b \n</text>", "a", "a b"},
                      CleanCase{"tagCarryingAMark", "<text>x</text>\u0301", "x", "<text>x</text>\u0301"}),
    RowName());

// A fence goes together with the rest of its first line, so "```swift" leaves nothing behind. That
// needs a line feed: CRLF counts, but a lone carriage return or a one-line "```code```" leaves the
// reply untouched. Unlike with tags, a selection that merely begins with a fence is enough to keep
// the fences.
INSTANTIATE_TEST_SUITE_P(
    Fences, CleanReply,
    ::testing::Values(CleanCase{"languageLineGoes", "```swift\nlet x = 1\n```", "let x=1", "let x = 1"},
                      CleanCase{"crlfCountsAsALineFeed", "```python\r\nx = 1\r\n```", "x=1", "x = 1"},
                      CleanCase{"loneCarriageReturnIsNoLineFeed", "```x\ry```", "y", "```x\ry```"},
                      CleanCase{"singleLineKeepsFences", "```code```", "code", "```code```"},
                      CleanCase{"sixBackticksStay", "``````", "x", "``````"},
                      CleanCase{"emptyFencedBlock", "```\n```", "x", ""},
                      CleanCase{"selectionBeganWithFence", "```\nx\n```", "```x", "```\nx\n```"},
                      CleanCase{"bodyKeepsInnerLines", "```\na\n\nb\n```", "a b", "a\n\nb"}),
    RowName());

// Both ends must be a matching pair in the right order, and a single quote mark cannot serve as
// both. Double quotes around single ones both go, so "'Hi'" in double quotes gives Hi, but
// straight quotes inside guillemets stay. Tags come off first, which exposes the quotes inside
// them.
INSTANTIATE_TEST_SUITE_P(
    Quotes, CleanReply,
    ::testing::Values(CleanCase{"straightDouble", "\"Hi there\"", "hi there", "Hi there"},
                      CleanCase{"onlyBeginsWithQuote", "\"Hi", "hi", "\"Hi"},
                      CleanCase{"oneQuoteStays", "'", "x", "'"},
                      CleanCase{"twoQuotesBecomeEmpty", "\"\"", "x", ""},
                      CleanCase{"selectionWasQuoted", "\"Hi\"", "\"hi\"", "\"Hi\""},
                      CleanCase{"curved", "\u201CHi\u201D", "hi", "Hi"},
                      CleanCase{"curvedWrongWayRound", "\u201DHi\u201C", "hi", "\u201DHi\u201C"},
                      CleanCase{"guillemets", "\u00ABSalut\u00BB", "hi", "Salut"},
                      CleanCase{"doubleAroundSingleBothGo", "\"'Hi'\"", "hi", "Hi"},
                      CleanCase{"straightInsideGuillemetsStay", "\u00AB\"Hi\"\u00BB", "hi", "\"Hi\""},
                      CleanCase{"quoteCarryingAMarkStays", "\"Hi\"\u0301", "hi", "\"Hi\"\u0301"},
                      CleanCase{"tagsThenQuotes", "<text>\"Hi\"</text>", "hi", "Hi"}),
    RowName());

// The reply's outer white space is replaced, not added to: "  Hi\n\n" for the selection "\thi\n"
// gives "\tHi\n". An all-white selection is used once, in front, and not repeated behind. A blank
// reply to " x " leaves just the two outer spaces. A space carrying an accent is a visible
// character, so it is not copied.
INSTANTIATE_TEST_SUITE_P(
    WhiteSpace, CleanReply,
    ::testing::Values(CleanCase{"selectionsOwnOuterSpaceComesBack", "  Hi\n\n", "\thi\n", "\tHi\n"},
                      CleanCase{"unicodeWhiteSpace", "\u3000Hi\u2029", "\u00A0hi\u2028", "\u00A0Hi\u2028"},
                      CleanCase{"crlfAtTheEnd", "Hi", "hi\r\n", "Hi\r\n"},
                      CleanCase{"zeroWidthSpaceIsNotWhiteSpace", "Hi", "\u200Bhi", "Hi"},
                      CleanCase{"allWhiteSelectionCountsOnce", "Hi", " \n", " \nHi"},
                      CleanCase{"emptyReply", "   ", " x ", "  "},
                      CleanCase{"markOnASpaceIsNotWhiteSpace", "Hi", " \u0301hi", "Hi"}),
    RowName());

TEST(RewriteStyle, RawValues)
{
    QStringList raw;
    for (Rewrite::Style style : Rewrite::Style::allCases())
        raw << style.rawValue();
    // Fixes the order of allCases() as well as the spelling.
    EXPECT_EQ(raw, QStringList({"professional", "concise", "clearer", "email"}));
    for (Rewrite::Style style : Rewrite::Style::allCases())
        EXPECT_EQ(Rewrite::Style::fromRawValue(style.rawValue()), style);
    // Lookup is exact: no case folding, no trimming, and no default for an empty value.
    EXPECT_FALSE(Rewrite::Style::fromRawValue(u"Email"));
    EXPECT_FALSE(Rewrite::Style::fromRawValue(u""));
    EXPECT_FALSE(Rewrite::Style::fromRawValue(u"email "));
}

TEST(RewriteStyle, EnglishTitlesAndSummaries)
{
    using Style = Rewrite::Style;
    const std::tuple<Style, const char *, const char *> table[] = {
        {Style::professional, "Professional", "Polished and formal enough for work."},
        {Style::concise, "Concise", "The same in fewer words, every fact kept."},
        {Style::clearer, "Clearer", "Put in order, in paragraphs and lists, in your own words."},
        {Style::email, "Email", "Ready to send: a greeting, short paragraphs and a sign-off."},
    };
    for (const auto &[style, title, summary] : table) {
        SCOPED_TRACE(title);
        EXPECT_EQ(style.title(), QString(title));
        EXPECT_EQ(style.summary(), QString(summary));
    }
}

// Only translateInto names its language in the label; translate leaves out both. Restyling and
// correcting do not count as translation.
TEST(Rewrite, LabelsAndTranslation)
{
    const std::tuple<Rewrite, const char *, bool> table[] = {
        {Rewrite::translate(lang("en-US"), lang("fr")), "translate", true},
        {Rewrite::translateInto(lang("zh-Hant")), "translate into zh-Hant", true},
        {Rewrite::restyle(Rewrite::Style::email), "restyle email", false},
        {Rewrite::correct(), "correct", false},
    };
    for (const auto &[rewrite, label, translation] : table) {
        SCOPED_TRACE(label);
        EXPECT_EQ(rewrite.label(), QString(label));
        EXPECT_EQ(rewrite.isTranslation(), translation);
    }
}

TEST(Rewrite, EqualityComparesCaseAndPayload)
{
    // The region makes no difference here, so en to fr equals en-US to fr-CA, but swapping the
    // direction does.
    EXPECT_EQ(Rewrite::translate(lang("en"), lang("fr")), Rewrite::translate(lang("en-US"), lang("fr-CA")));
    EXPECT_NE(Rewrite::translate(lang("en"), lang("fr")), Rewrite::translate(lang("fr"), lang("en")));
    EXPECT_NE(Rewrite::translateInto(lang("de")), Rewrite::translateInto(lang("fr")));
    EXPECT_NE(Rewrite::restyle(Rewrite::Style::email), Rewrite::restyle(Rewrite::Style::concise));
    EXPECT_EQ(Rewrite::correct(), Rewrite::correct());
    // The same language under a different kind of rewrite is not equal.
    EXPECT_NE(Rewrite::translateInto(lang("fr")), Rewrite::translate(lang("fr"), lang("en")));

    const Rewrite into = Rewrite::translateInto(lang("de"));
    // Stops the test here if the case is wrong, because the next line dereferences the result.
    ASSERT_TRUE(into.as<Rewrite::TranslateInto>());
    EXPECT_EQ(into.as<Rewrite::TranslateInto>()->language.code(), QString("de"));
    EXPECT_FALSE(into.as<Rewrite::Restyle>());
    EXPECT_EQ(into.kind(), Rewrite::Kind::translateInto);

    // Three entries go in and the repeated email collapses, which needs hashing and equality to
    // agree.
    const QSet<Rewrite::Style> styles{Rewrite::Style::email, Rewrite::Style::email, Rewrite::Style::clearer};
    EXPECT_EQ(styles.size(), 2);
}

} // namespace
