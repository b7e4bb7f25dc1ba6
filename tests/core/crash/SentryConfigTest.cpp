#include "TovrikCore/crash/SentryConfig.h"
#include "RowName.h"
#include "TovrikCore/crash/IcuRegex.h"

#include <gtest/gtest.h>

namespace {

// Addresses are built around whatever ingest domain the build names.
QString withDomain(const char *format)
{
    return QString::fromUtf8(format).replace("DOMAIN", SentryConfig::ingestDomain());
}

struct DsnCase
{
    const char *name;
    std::optional<QString> value;
    std::optional<QString> accepted; // the URL's text when accepted
};

using Rows::PrintTo;

class DsnCheck : public ::testing::TestWithParam<DsnCase>
{
};

TEST_P(DsnCheck, AcceptsOnlyHttpsKeysIntoTheIngestDomain)
{
    const auto url = SentryConfig::dsn(GetParam().value);
    if (!GetParam().accepted) {
        EXPECT_FALSE(url) << qPrintable(url->toString());
        return;
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(), *GetParam().accepted);
}

const DsnCase kDsns[] = {
    {"plain", withDomain("https://abc123@o1.DOMAIN/42"), withDomain("https://abc123@o1.DOMAIN/42")},
    {"trimmed", withDomain("  https://abc@o1.DOMAIN/42\n"), withDomain("https://abc@o1.DOMAIN/42")},
    {"capitals",
     withDomain("HTTPS://abc@o1.DOMAIN/42")
         .replace(SentryConfig::ingestDomain(), SentryConfig::ingestDomain().toUpper()),
     withDomain("https://abc@o1.DOMAIN/42")},
    {"domainItself", withDomain("https://abc@DOMAIN/7"), withDomain("https://abc@DOMAIN/7")},
    {"severalLabels", withDomain("https://abc@a-1.b.DOMAIN/7"), withDomain("https://abc@a-1.b.DOMAIN/7")},
    {"http", withDomain("http://abc@o1.DOMAIN/42"), std::nullopt},
    {"keyWithSecret", withDomain("https://abc:def@o1.DOMAIN/42"), std::nullopt},
    {"keyWithDot", withDomain("https://ab.c@o1.DOMAIN/42"), std::nullopt},
    {"keyWithHyphen", withDomain("https://ab-c@o1.DOMAIN/42"), std::nullopt},
    {"keyWithUnderscore", withDomain("https://ab_c@o1.DOMAIN/42"), std::nullopt},
    {"noKey", withDomain("https://o1.DOMAIN/42"), std::nullopt},
    {"endsInTheLettersOnly", withDomain("https://abc@evilDOMAIN/42"), std::nullopt},
    {"hostContinues", withDomain("https://abc@o1.DOMAIN.evil.example/42"), std::nullopt},
    {"port", withDomain("https://abc@o1.DOMAIN:443/42"), std::nullopt},
    {"secondSegment", withDomain("https://abc@o1.DOMAIN/42/7"), std::nullopt},
    {"projectNotNumeric", withDomain("https://abc@o1.DOMAIN/abc"), std::nullopt},
    {"trailingSlash", withDomain("https://abc@o1.DOMAIN/42/"), std::nullopt},
    {"query", withDomain("https://abc@o1.DOMAIN/42?x=1"), std::nullopt},
    {"fragment", withDomain("https://abc@o1.DOMAIN/42#x"), std::nullopt},
    {"lineBreakInside", withDomain("https://abc@o1.DOMAIN/4\n2"), std::nullopt},
    {"absent", std::nullopt, std::nullopt},
    {"empty", QString(), std::nullopt},
    {"blank", QStringLiteral(" \t\n"), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, DsnCheck, ::testing::ValuesIn(kDsns), RowName());

TEST(DsnPattern, EveryMetacharacterOfTheDomainMatchesOnlyItself)
{
    const auto pattern = IcuRegex::compile(SentryConfig::pattern("ingest.example+x.io"));
    EXPECT_TRUE(IcuRegex::search(*pattern, "https://k@o.ingest.example+x.io/1"));
    EXPECT_FALSE(IcuRegex::search(*pattern, "https://k@o.ingestXexample+x.io/1"));
    EXPECT_FALSE(IcuRegex::search(*pattern, "https://k@o.ingest.examplex.io/1"));
    EXPECT_FALSE(IcuRegex::search(*pattern, "https://k@o.ingest.exampleeex.io/1"));
}

} // namespace
