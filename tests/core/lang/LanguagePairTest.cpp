#include "TovrikCore/lang/LanguagePair.h"
#include "RowName.h"

#include <gtest/gtest.h>

static void PrintTo(const Language &language, std::ostream *os)
{
    *os << language.code().toStdString();
}

static void PrintTo(const LanguagePair &pair, std::ostream *os)
{
    const auto code = [](const std::optional<Language> &l) { return l ? l->code().toStdString() : "none"; };
    *os << "saved " << code(pair.savedPrimary) << "/" << code(pair.savedSecondary) << ", current "
        << pair.currentPrimary.code().toStdString() << "/" << pair.currentSecondary.code().toStdString();
}

namespace {

Language lang(const char *code)
{
    return *Language::fromIdentifier(QString::fromLatin1(code));
}

struct PairCase
{
    const char *name;
    std::optional<QString> savedPrimary;
    std::optional<QString> savedSecondary;
    QStringList preferred;
    QString primary;
    QString secondary;
};

using Rows::PrintTo;

class LanguagePairAtStart : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(LanguagePairAtStart, ChoosesTheLanguagesInForce)
{
    const PairCase &c = GetParam();
    const LanguagePair pair = LanguagePair::make(c.savedPrimary, c.savedSecondary, c.preferred);
    EXPECT_EQ(pair.primary().code(), c.primary);
    EXPECT_EQ(pair.secondary().code(), c.secondary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguagePairAtStart,
    ::testing::Values(
        PairCase{"preferredGerman", std::nullopt, std::nullopt, {"de-DE", "en-US"}, "de", "en-US"},
        PairCase{"preferredBritish", std::nullopt, std::nullopt, {"en-GB"}, "en-GB", "fr"},
        PairCase{"nothingSupported", std::nullopt, std::nullopt, {"sr", "eu"}, "en-US", "fr"},
        PairCase{"savedWins", "it", "ja", {"de"}, "it", "ja"},
        PairCase{"unsupportedSavedCountsAsAbsent", "sr", "eu", {"de"}, "de", "en-US"},
        PairCase{"savedSecondaryEqualToPrimary", "pt", "pt-BR", {}, "pt-BR", "en-US"}),
    RowName());

TEST(LanguagePair, SavedSecondaryEqualToPrimaryStaysSaved)
{
    const LanguagePair pair = LanguagePair::make("pt", "pt-BR", {});
    EXPECT_EQ(pair.savedPrimary, lang("pt-BR"));
    EXPECT_EQ(pair.savedSecondary, lang("pt-BR"));
}

struct PickCase
{
    const char *name;
    bool primarySide;
    const char *picked;
    LanguagePair after;
};

class LanguagePairPick : public ::testing::TestWithParam<PickCase>
{
};

// Every row starts from en-US and fr with nothing saved.
TEST_P(LanguagePairPick, SwapsOnlyWhenPickingTheOtherSide)
{
    const PickCase &c = GetParam();
    LanguagePair pair = LanguagePair::make(std::nullopt, std::nullopt, {"en-US"});
    ASSERT_EQ(pair.secondary(), Language::french());
    if (c.primarySide)
        pair.setPrimary(lang(c.picked));
    else
        pair.setSecondary(lang(c.picked));
    EXPECT_EQ(pair, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguagePairPick,
    ::testing::Values(
        PickCase{
            "primaryTakesTheSecondary", true, "fr", {lang("fr"), lang("en-US"), lang("fr"), lang("en-US")}},
        // fr was never saved, so it is not kept as the secondary of German.
        PickCase{"primaryOther", true, "de", {lang("de"), std::nullopt, lang("de"), lang("en-US")}},
        PickCase{"primaryItself", true, "en-US", {lang("en-US"), std::nullopt, lang("en-US"), lang("fr")}},
        PickCase{"secondaryTakesThePrimary",
                 false,
                 "en-US",
                 {lang("fr"), lang("en-US"), lang("fr"), lang("en-US")}},
        PickCase{"secondaryOther", false, "ja", {std::nullopt, lang("ja"), lang("en-US"), lang("ja")}}),
    RowName());

TEST(LanguagePair, SavedSecondarySurvivesAPrimaryThatDiffers)
{
    LanguagePair pair = LanguagePair::make(std::nullopt, "ja", {"en-US"});
    pair.setPrimary(lang("de"));
    EXPECT_EQ(pair.secondary(), lang("ja"));
    pair.setPrimary(lang("ja"));
    EXPECT_EQ(pair.primary(), lang("ja"));
    EXPECT_EQ(pair.secondary(), lang("de")) << "picking the secondary as primary swaps the two";
}

} // namespace
