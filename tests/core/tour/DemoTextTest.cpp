/*
 * Checks the built-in demo texts: a hurried practice note in each menu language, and five finished
 * versions of it in each supported language. The tables are compared with the language lists, the
 * lookups are tried with known and unknown codes, and English is checked word for word. The other
 * languages are held to shapes instead, such as case, punctuation, paragraphs and relative length,
 * so a changed translation has to keep to those rules.
 */
#include "TovrikCore/tour/DemoText.h"
#include "TovrikCore/lang/Language.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Version = DemoText::Version;
using Style = Rewrite::Style;

QStringList codes(const QList<Language> &languages)
{
    QStringList list;
    for (const Language &language : languages)
        list.append(language.code());
    return list;
}

int graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

TEST(DemoText, TablesCoverThePracticeAndTheSupportedLanguagesInOrder)
{
    QStringList practice, entries;
    for (const auto &[code, text] : DemoText::practiceTexts())
        practice.append(code);
    for (const auto &[code, entry] : DemoText::entries())
        entries.append(code);
    // The codes are gathered in table order, so an entry in the wrong place fails as a missing one
    // does.
    EXPECT_EQ(practice, codes(Language::defaultMenuLanguages()));
    EXPECT_EQ(entries, codes(Language::all()));
    // The table and the language list could grow together and still match; the fixed number makes
    // such a change show up here.
    EXPECT_EQ(entries.size(), 31);
}

TEST(DemoText, EnglishTextsInFull)
{
    const QString practice =
        QStringLiteral("hi jorvel, i think their is a probleme with the invoice, can you check "
                       "it and tell me asap so i can organize the payment");
    EXPECT_EQ(DemoText::practiceText(QStringLiteral("en-US")), practice);
    // British English is the American text with one word respelled. The copy is needed because
    // replace works in place and practice is const.
    EXPECT_EQ(DemoText::practiceText(QStringLiteral("en-GB")),
              QString(practice).replace(QLatin1String("organize"), QLatin1String("organise")));

    // Returns a copy, so the loop below can respell it freely. The result is dereferenced at once,
    // which requires en-US to have every version.
    const auto us = [](Version version) { return *DemoText::text(version, QStringLiteral("en-US")); };
    EXPECT_EQ(us(Version::corrected()),
              QStringLiteral("Hi Jorvel, I think there is a problem with the invoice. "
                             "Can you check it and tell me ASAP so I can organize the "
                             "payment?"));
    EXPECT_EQ(us(Version::style(Style::professional)),
              QStringLiteral("Hello Jorvel, I believe there is an issue with the invoice. Could you please "
                             "review it and let me know at your earliest convenience, so I can organize the "
                             "payment?"));
    EXPECT_EQ(us(Version::style(Style::concise)),
              QStringLiteral("Jorvel, the invoice looks wrong. Can you check it ASAP so I can organize the "
                             "payment?"));
    EXPECT_EQ(
        us(Version::style(Style::clearer)),
        QStringLiteral("Hi Jorvel, I think the invoice has an error. Can you check it and tell me as soon "
                       "as possible? Then I can organize the payment."));
    EXPECT_EQ(
        us(Version::style(Style::email)),
        QStringLiteral("Hi Jorvel,\n\nI think there is a problem with the invoice. Could you check it and "
                       "let me know as soon as possible, so I can organize the payment?\n\nThanks"));
    for (const Version &version : DemoText::versions()) {
        EXPECT_EQ(*DemoText::text(version, QStringLiteral("en-GB")),
                  us(version).replace(QLatin1String("organize"), QLatin1String("organise")));
    }
}

TEST(DemoText, Lookups)
{
    EXPECT_EQ(DemoText::practiceLanguage(QStringLiteral("fr")), QLatin1String("fr"));
    EXPECT_EQ(DemoText::practiceLanguage(QStringLiteral("pt-PT")), QLatin1String("pt-PT"));
    // Codes without a practice text fall back to en-US: "ja" has results only, "en" and "pt" lack
    // a region, and "FR" shows that case counts.
    for (const char *code : {"ja", "en", "pt", "xx", "", "FR"})
        EXPECT_EQ(DemoText::practiceLanguage(QLatin1String(code)), QLatin1String("en-US")) << code;

    // Unlike practiceLanguage, this lookup has no fallback, so a caller with an arbitrary code has
    // to resolve it through practiceLanguage first.
    EXPECT_EQ(DemoText::practiceText(QStringLiteral("ja")), std::nullopt) << "a result language only";
    EXPECT_EQ(DemoText::practiceText(QStringLiteral("en")), std::nullopt);
    EXPECT_TRUE(DemoText::text(Version::corrected(), QStringLiteral("ja")));
    EXPECT_EQ(DemoText::text(Version::corrected(), QStringLiteral("xx")), std::nullopt);
    EXPECT_EQ(DemoText::text(Version::style(Style::email), QStringLiteral("pt")), std::nullopt);

    const std::array<Version, 5> order = {Version::style(Style::professional), Version::style(Style::concise),
                                          Version::style(Style::clearer), Version::style(Style::email),
                                          Version::corrected()};
    // Fixes the order as well as the set of versions.
    EXPECT_EQ(DemoText::versions(), order);
}

// Every practice text is the hurried note: lower case throughout, the name too, no closing
// punctuation, and its correction in the same language starts with a capital and names Jorvel.
TEST(DemoText, PracticeTextsAreTypedInAHurry)
{
    for (const auto &[code, text] : DemoText::practiceTexts()) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(text, text.toLower()) << "all lower case";
        // The comma must follow the name directly, and unless the note opens with the greeting a
        // space must come before the name.
        EXPECT_TRUE(text.startsWith(QLatin1String("hi jorvel, ")) ||
                    text.contains(QLatin1String(" jorvel, ")));
        EXPECT_TRUE(text.back().isLetter()) << "no final punctuation";
        EXPECT_EQ(text, text.trimmed());

        // Requires an entry for each practice language, since the result is dereferenced
        // unchecked.
        const QString corrected = *DemoText::text(Version::corrected(), code);
        EXPECT_TRUE(corrected.front().isUpper());
        EXPECT_TRUE(corrected.contains(QLatin1String("Jorvel,")));
        EXPECT_TRUE(corrected.endsWith(QLatin1Char('?'))) << "the request is a question";
        // The correction fixes slips, it does not rewrite: most of the words are kept.
        const QStringList typed = text.split(
            QRegularExpression(QStringLiteral("\\W+"), QRegularExpression::UseUnicodePropertiesOption),
            Qt::SkipEmptyParts);
        // The typed words are all lower case, so the correction is lowered too; otherwise "Jorvel"
        // or "ASAP" would count as lost.
        const QString correctedLower = corrected.toLower();
        // This is a substring search, so a word also counts as kept when it survives inside a
        // longer one.
        const auto kept = std::count_if(typed.begin(), typed.end(),
                                        [&](const QString &word) { return correctedLower.contains(word); });
        // At least 70 percent, in whole numbers. The American note has 25 words and loses "their"
        // and "probleme", so 23 * 10 = 230 against 25 * 7 = 175.
        EXPECT_GE(kept * 10, typed.size() * 7) << kept << " of " << typed.size() << " words kept";
    }
}

// Every entry: five different texts naming Jorvel, the concise one the shortest, the email one a
// greeting, a body and a thanks, one empty line apart.
TEST(DemoText, EveryEntryHasTheShapesOfItsVersions)
{
    for (const auto &[code, entry] : DemoText::entries()) {
        SCOPED_TRACE(code.toStdString());
        // The order matters below: index 4, the email, may hold line breaks, and index 2, the
        // concise text, is left out when lengths are compared.
        const QString texts[] = {entry.corrected, entry.professional, entry.concise, entry.clearer,
                                 entry.email};
        for (const QString &text : texts) {
            EXPECT_TRUE(text.contains(QLatin1String("Jorvel"))) << text.toStdString();
            EXPECT_EQ(text, text.trimmed());
            EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C));
            EXPECT_FALSE(text.contains(QLatin1Char('\r')));
            // Compares addresses, so the email is recognised by its place in the array and not by
            // its content.
            if (&text != &texts[4]) {
                EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << "one paragraph";
            }
        }
        for (int i = 0; i < 5; ++i) {
            for (int j = i + 1; j < 5; ++j)
                EXPECT_NE(texts[i], texts[j]) << i << " and " << j;
        }
        for (int i : {0, 1, 3, 4}) {
            EXPECT_LT(entry.concise.size(), texts[i].size()) << "concise is the shortest, not " << i;
            // Units and visible characters can rank two texts differently where letters carry
            // combining marks, so both measures must agree.
            EXPECT_LT(graphemes(entry.concise), graphemes(texts[i])) << "also in characters, not " << i;
        }

        // Three parts use up two empty lines, which are exactly these four line breaks, so no part
        // can contain a break of its own.
        EXPECT_EQ(entry.email.count(QLatin1Char('\n')), 4);
        const QStringList parts = entry.email.split(QStringLiteral("\n\n"));
        // Stops the test here, because the lines below index all three parts.
        ASSERT_EQ(parts.size(), 3);
        EXPECT_TRUE(parts[0].contains(QLatin1String("Jorvel"))) << "the greeting names him";
        for (const QString &part : parts)
            EXPECT_EQ(part, part.trimmed());
        EXPECT_LE(graphemes(parts[2]), 20) << "a short thanks";
        EXPECT_GT(parts[1].size(), parts[2].size());

        // Looking a version up by code must lead to the same text as asking the entry directly.
        for (const Version &version : DemoText::versions())
            EXPECT_EQ(DemoText::text(version, code), entry.text(version));
    }
}

} // namespace
