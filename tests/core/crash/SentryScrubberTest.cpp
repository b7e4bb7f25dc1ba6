#include "TovrikCore/crash/SentryScrubber.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct ScrubCase
{
    const char *name;
    QString input;
    QString expected;
};

using Rows::PrintTo;

class TextScrubbing : public ::testing::TestWithParam<ScrubCase>
{
};

TEST_P(TextScrubbing, RedactsCredentialsAddressesAndUserFolders)
{
    EXPECT_EQ(SentryScrubber::scrub(GetParam().input).toStdString(), GetParam().expected.toStdString());
}

const ScrubCase kTexts[] = {
    {"bearerHeader", "Authorization: bearer \t abc.DEF_~+/=-1", "Authorization: Bearer <redacted>"},
    {"bearerInsideAWordStays", "xBearer abc", "xBearer abc"},
    {"bearerWebTokenTakenWholeByTheFirstRule", "Bearer eyJa.eyJb.sig", "Bearer <redacted>"},
    {"webTokenInText", "got eyJhbGci.eyJzdWIi.c2lnbmF0dXJl-_x here", "got <redacted> here"},
    {"webTokenInsideAWord", "abceyJa.b.c", "abc<redacted>"},
    {"queryCodeAndState", "tovrik://auth/callback?code=a1b2&state=xyz#frag",
     "tovrik://auth/callback?code=<redacted>&state=<redacted>#frag"},
    {"queryWebTokenLeftAsTheSecondRuleWroteIt", "?access_token=eyJa.b.c&x=1", "?access_token=<redacted>&x=1"},
    {"parameterAtTheStart", "token=abc", "token=<redacted>"},
    {"longerNamesAreNotTouched", "mytoken=1&my_token=2&a-token=3", "mytoken=1&my_token=2&a-token=3"},
    {"nameCaseKept", "?Code=1", "?Code=<redacted>"},
    {"verifierTakenWhole", "&code_verifier=abc", "&code_verifier=<redacted>"},
    {"emptyValueStays", "?token=&x=1", "?token=&x=1"},
    {"quotedValueStays", "token=\"abc\"", "token=\"abc\""},
    {"email", "mail someone.else+tag@example.co.uk today", "mail <redacted> today"},
    {"atWithoutDomainStays", "user@localhost", "user@localhost"},
    {"macHome", "/Users/someone/Library/Logs/app.log", "/Users/<redacted>/Library/Logs/app.log"},
    {"macShared", "/Users/Shared/x", "/Users/<redacted>/x"},
    {"macFileUrl", "file:///Users/someone/a.txt", "file:///Users/<redacted>/a.txt"},
    {"macSpaceInNameBeforeSlash", "/Users/some one/x", "/Users/<redacted>/x"},
    {"macSpaceInNameAtTheEnd", "/Users/some one", "/Users/<redacted> one"},
    {"macLowerCase", "/users/someone", "/Users/<redacted>"},
    {"linuxHome", "/home/someone/.cache/app.tovrik.Tovrik/crash",
     "/home/<redacted>/.cache/app.tovrik.Tovrik/crash"},
    {"linuxHomeAtTheEnd", "cwd=/home/someone", "cwd=/home/<redacted>"},
    {"linuxSpaceInNameBeforeSlash", "/home/some one/x.so", "/home/<redacted>/x.so"},
    {"linuxFileUrl", "file:///home/someone/a.txt", "file:///home/<redacted>/a.txt"},
    {"linuxOtherFoldersStay", "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6",
     "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6"},
    {"windowsBackslashes", R"(C:\Users\someone\AppData\x.dll)", R"(C:\Users\<redacted>\AppData\x.dll)"},
    {"windowsForwardSlashesRewrittenByTheLaterRule", "c:/users/someone/x", R"(c:\Users\<redacted>\x)"},
    {"windowsAtTheEnd", R"(C:\Users\someone)", R"(C:\Users\<redacted>)"},
    {"emailInAHomePath", "/home/a@b.io/x", "/home/<redacted>/x"},
    {"empty", "", ""},
    {"nothingToDo", "SIGSEGV in main", "SIGSEGV in main"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextScrubbing, ::testing::ValuesIn(kTexts), RowName());

TEST(ScrubberRules, RunInTheirFixedOrder)
{
    QStringList replacements;
    for (const SentryScrubber::Rule &rule : SentryScrubber::rules())
        replacements.append(rule.replacement);
    EXPECT_EQ(replacements, (QStringList{"Bearer <redacted>", "<redacted>", "$1$2=<redacted>", "<redacted>",
                                         "/Users/<redacted>", "/home/<redacted>",
                                         R"($1:\\Users\\<redacted>\\)", R"($1:\\Users\\<redacted>)"}));
}

TEST(ScrubberTags, KeepOnlyTheAllowedKeysWithScrubbedValues)
{
    const auto tags = SentryScrubber::scrubTags(SentryScrubber::Tags{
        {"category", "from a@b.io"}, {"platform", "linux"}, {"user", "x"}, {"Platform", "y"}});
    EXPECT_EQ(tags, (SentryScrubber::Tags{{"category", "from <redacted>"}, {"platform", "linux"}}));
    EXPECT_EQ(SentryScrubber::scrubTags(SentryScrubber::Tags{{"user", "x"}}), std::nullopt);
    EXPECT_EQ(SentryScrubber::scrubTags(std::nullopt), std::nullopt);
}

TEST(ScrubberContexts, KeepAllowedContextsAndKeysAndScrubNestedValues)
{
    const QVariantMap nested{{"path", "/home/someone/x"}, {"list", QVariantList{"a@b.io", 3}}, {"any", true}};
    const SentryScrubber::Contexts input{
        {"os", {{"name", "Linux"}, {"kernel_version", "6.1.0"}, {"hostname", "box"}}},
        {"app", {{"app_name", "Tovrik"}, {"app_build", nested}, {"app_start_time", 1}}},
        {"device", {{"memory_size", 1024}, {"screen", "x"}}},
        {"runtime", {{"hostname", "box"}}},
        {"user", {{"email", "a@b.io"}}}};
    const QVariantMap scrubbedNested{
        {"path", "/home/<redacted>/x"}, {"list", QVariantList{"<redacted>", 3}}, {"any", true}};
    EXPECT_EQ(SentryScrubber::scrubContexts(input),
              (SentryScrubber::Contexts{{"os", {{"name", "Linux"}, {"kernel_version", "6.1.0"}}},
                                        {"app", {{"app_name", "Tovrik"}, {"app_build", scrubbedNested}}},
                                        {"device", {{"memory_size", 1024}}}}));
    EXPECT_EQ(SentryScrubber::scrubContexts(SentryScrubber::Contexts{{"user", {{"id", 1}}}}), std::nullopt);
    EXPECT_EQ(SentryScrubber::scrubContexts(std::nullopt), std::nullopt);
}

TEST(ScrubberThreads, ManyThreadsScrubAtOnceFromTheFirstUse)
{
    // Several threads scrub at once (and race for the tables' first use when this runs alone).
    constexpr int threads = 8;
    std::vector<std::thread> workers;
    std::vector<int> wrong(threads, 0);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                const QString input = QStringLiteral("/home/user%1/x?token=%2 mail u%1@x.io").arg(t).arg(i);
                const QVariant value = SentryScrubber::scrubValue(QVariantMap{{"k", input}});
                if (value.toMap().value("k").toString() !=
                    "/home/<redacted>/x?token=<redacted> mail <redacted>")
                    ++wrong[t];
                if (SentryScrubber::scrubTags(SentryScrubber::Tags{{"category", input}, {"x", "y"}})
                        ->size() != 1)
                    ++wrong[t];
            }
        });
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(wrong, std::vector<int>(threads, 0));
}

} // namespace
