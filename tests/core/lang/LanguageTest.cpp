#include "TovrikCore/lang/Language.h"
#include "RowName.h"

#include <gtest/gtest.h>

namespace {

struct CodeCase
{
    const char *name;
    QString identifier;
    std::optional<QString> code;
};

using Rows::PrintTo;

class SupportedCode : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(SupportedCode, NormalisesAnyIdentifier)
{
    EXPECT_EQ(Language::supportedCode(GetParam().identifier), GetParam().code);
    EXPECT_EQ(Language::fromIdentifier(GetParam().identifier).has_value(), GetParam().code.has_value());
}

const CodeCase kCodes[] = {
    {"englishAlone", "en", "en-US"},
    {"englishAustralia", "en-AU", "en-US"},
    {"englishBritain", "en-GB", "en-GB"},
    {"posixEnglishUS", "en_US", "en-US"},
    {"posixEnglishBritain", "en_GB", "en-GB"},
    {"portugueseAlone", "pt", "pt-BR"},
    {"portugueseAngola", "pt-AO", "pt-PT"},
    {"portuguesePortugal", "pt_PT", "pt-PT"},
    {"frenchCanada", "fr-CA", "fr"},
    {"chineseTraditionalTaiwan", "zh-Hant-TW", "zh-Hant"},
    {"chineseTaiwanNoScript", "zh-TW", "zh-Hant"},
    {"posixChineseTaiwan", "zh_TW", "zh-Hant"},
    {"chineseChinaNoScript", "zh-CN", "zh-Hans"},
    {"chineseHongKong", "zh-HK", "zh-Hant"},
    {"chineseSimplifiedExplicit", "zh-Hans", "zh-Hans"},
    {"norwegian", "no", "nb"},
    {"bokmalNorway", "nb-NO", "nb"},
    {"oddCase", "DE-de", "de"},
    {"serbian", "sr", std::nullopt},
    {"basque", "eu", std::nullopt},
    {"empty", "", std::nullopt},
    {"notATag", "not a language!", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, SupportedCode, ::testing::ValuesIn(kCodes), RowName());

TEST(Language, SupportedListsAreFixed)
{
    ASSERT_EQ(Language::all().size(), 31);
    EXPECT_EQ(Language::all().front().code(), "ar");
    EXPECT_EQ(Language::all().back().code(), "zh-Hant");
    QStringList menu;
    for (const Language &language : Language::defaultMenuLanguages())
        menu << language.code();
    EXPECT_EQ(menu, QStringList({"en-US", "en-GB", "fr", "es", "de", "it", "pt-BR", "pt-PT", "nl"}));
    for (const Language &language : Language::all())
        EXPECT_EQ(Language::supportedCode(language.code()), language.code()) << language.code().toStdString();
}

TEST(Language, FirstSupportedAndPartner)
{
    EXPECT_EQ(Language::firstSupported({"sr", "eu", "de-DE", "en-US"}).code(), "de");
    EXPECT_EQ(Language::firstSupported({"sr", "eu"}), Language::englishUS());
    EXPECT_EQ(Language::firstSupported({}), Language::englishUS());
    EXPECT_EQ(Language::defaultPartner(Language::englishGB()), Language::french());
    EXPECT_EQ(Language::defaultPartner(Language::french()), Language::englishUS());
}

TEST(Language, InterfaceLocaleIsTheFirstShippedPreferredLanguage)
{
    EXPECT_EQ(Language::interfaceLocale({"de-DE", "en-GB"}, {"en"}), "en");
    EXPECT_EQ(Language::interfaceLocale({"de-DE", "en-GB"}, {"en", "de"}), "de");
    EXPECT_EQ(Language::interfaceLocale({"pt-BR"}, {"en", "pt-PT", "pt-BR"}), "pt-BR");
    EXPECT_EQ(Language::interfaceLocale({"sr"}, {"en"}), "en");
    EXPECT_EQ(Language::interfaceLocale({}, {"en"}), "en");
    EXPECT_TRUE(Language::shippedLocalizations().contains("en"));
}

TEST(Language, NamesInTheGivenLocale)
{
    const Language german = *Language::fromIdentifier("de");
    EXPECT_EQ(german.displayName("fr"), "allemand");
    EXPECT_EQ(german.capitalizedName("fr"), "Allemand");
    EXPECT_EQ(german.englishName(), "German");
    EXPECT_EQ(german.displayName("de"), "Deutsch");
}

TEST(Language, NameFallsBackToEnglishThenToTheCode)
{
    // No locale data names anything in "qaa" (a private-use language).
    EXPECT_EQ(LanguageNames::displayName("de", "qaa"), "German");
    EXPECT_EQ(LanguageNames::lookUp("qaa", "fr"), std::nullopt);
    EXPECT_EQ(LanguageNames::displayName("qaa", "fr"), "qaa");
    EXPECT_EQ(Language::french().displayName("qaa"), "French");
}

TEST(Language, CapitalisesTheFirstCharacterOnly)
{
    for (const Language &language : Language::all()) {
        const QString name = language.capitalizedName("fr");
        const QString plain = language.displayName("fr");
        SCOPED_TRACE(language.code().toStdString());
        EXPECT_EQ(name.mid(1), plain.mid(1));
        EXPECT_EQ(name.left(1), plain.left(1).toUpper());
    }
}

TEST(Language, SortsByCapitalisedNamesInTheLocale)
{
    QStringList names;
    for (const Language &language : Language::sortedByName("fr"))
        names << language.capitalizedName("fr");
    ASSERT_EQ(names.size(), Language::all().size());
    // French order puts "é" and "É" with the "e"s; comparing code units would put them after "z".
    const QStringList expectedStart{"Allemand", "Anglais (États-Unis)", "Anglais (Royaume-Uni)", "Arabe"};
    EXPECT_EQ(names.mid(0, 4), expectedStart);
    EXPECT_LT(names.indexOf("Hébreu"), names.indexOf("Hindi"));
    EXPECT_LT(names.indexOf("Hindi"), names.indexOf("Hongrois"));
    EXPECT_LT(names.indexOf("Néerlandais"), names.indexOf("Norvégien bokmål"));
    EXPECT_EQ(names.back(), "Vietnamien");
}

} // namespace
