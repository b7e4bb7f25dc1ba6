/*
 * Checks how a POSIX locale name becomes a language tag and how the locale variables are merged
 * into one ordered list without repeats. The table sends single names through languageTag, and the
 * later tests give preferredLanguages a hand-made environment or let it read the process's own
 * variables.
 */
#include "TovrikCore/lang/PreferredLanguages.h"
#include "RowName.h"

#include <gtest/gtest.h>

namespace {

struct TagCase
{
    const char *name;
    QString posix;
    QString tag;
};

using Rows::PrintTo;

class PosixLocaleName : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(PosixLocaleName, BecomesAHeaderSafeTag)
{
    EXPECT_EQ(languageTag(GetParam().posix), GetParam().tag);
}

// A language is put in lower case and a territory in upper case, so PT_br gives pt-BR. Line
// breaks, colons and spaces are removed, which keeps a tag on one header line.
const TagCase kLocaleNames[] = {
    {"plain", "de", "de"},
    {"territory", "en_US", "en-US"},
    {"codeset", "pt_BR.UTF-8", "pt-BR"},
    {"modifier", "de_DE@euro", "de-DE"},
    {"codesetAndModifier", "ca_ES.UTF-8@valencia", "ca-ES"},
    {"chineseTaiwan", "zh_TW", "zh-TW"},
    {"oddCase", "PT_br", "pt-BR"},
    {"cLocale", "C", ""},
    {"cUtf8", "C.UTF-8", ""},
    {"posix", "POSIX", ""},
    {"empty", "", ""},
    {"headerInjection", "en\r\nX-Evil: 1", "enx-evil1"},
    {"punctuationOnly", ";,=", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, PosixLocaleName, ::testing::ValuesIn(kLocaleNames), RowName());

TEST(PreferredLanguages, LanguageListFirstThenTheLocaleVariables)
{
    const LocaleEnvironment environment{"fr_CA:fr:en", "", "de_DE.UTF-8", "en_US.UTF-8"};
    EXPECT_EQ(preferredLanguages(environment), QStringList({"fr-CA", "fr", "en", "de-DE", "en-US"}));
}

TEST(PreferredLanguages, SkipsEmptyAndCAndRepeats)
{
    EXPECT_EQ(preferredLanguages({"", "C", "C.UTF-8", "zh_TW.UTF-8"}), QStringList({"zh-TW"}));
    // The empty parts around pt_BR are skipped, and pt_BR.UTF-8 yields the same tag again, so one
    // entry remains.
    EXPECT_EQ(preferredLanguages({"::pt_BR::", "pt_BR.UTF-8", "", "POSIX"}), QStringList({"pt-BR"}));
    EXPECT_TRUE(preferredLanguages({}).isEmpty());
}

TEST(PreferredLanguages, ReadsTheProcessEnvironment)
{
    const QByteArray saved[] = {qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"),
                                qgetenv("LANG")};
    qputenv("LANGUAGE", "nb_NO");
    qunsetenv("LC_ALL");
    qputenv("LC_MESSAGES", "C");
    qputenv("LANG", "sv_SE.UTF-8");
    EXPECT_EQ(preferredLanguages(), QStringList({"nb-NO", "sv-SE"}));
    const char *names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 4; ++i) {
        // An unset variable was saved as a null array, so it is unset again rather than set to an
        // empty value.
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

} // namespace
