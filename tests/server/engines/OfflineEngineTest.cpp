#include "EngineTestSupport.h"
#include "RowName.h"

#include "server/engines/ChildProcess.h"
#include "server/engines/OfflineEngine.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The engine over the dictionaries and Apertium pairs of this machine (scripts/packages.txt
// installs English, Spanish and French dictionaries and the English-Spanish pair).
class OfflineEngineTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { engine = std::make_unique<OfflineEngine>(OfflineSettings{}); }
    static void TearDownTestSuite() { engine.reset(); }

    static std::expected<EngineDone, EngineError> run(const RewriteRequest &request, RecordingOutput &output)
    {
        return engine->rewrite(request, output);
    }

    static RewriteRequest correction(const QString &text)
    {
        RewriteRequest request;
        request.text = text;
        return request;
    }

    static RewriteRequest into(const QString &target, const QString &text)
    {
        RewriteRequest request;
        request.kind = RewriteRequest::Kind::translateInto;
        request.target = target;
        request.text = text;
        return request;
    }

    static RewriteRequest between(const QString &primary, const QString &secondary, const QString &text)
    {
        RewriteRequest request;
        request.kind = RewriteRequest::Kind::translate;
        request.primary = primary;
        request.secondary = secondary;
        request.text = text;
        return request;
    }

    static inline std::unique_ptr<OfflineEngine> engine;
};

struct SpellingCase
{
    const char *name;
    QString text;
    QString corrected;
};

using Rows::PrintTo;

class OfflineSpelling : public OfflineEngineTest, public ::testing::WithParamInterface<SpellingCase>
{
};

TEST_P(OfflineSpelling, FixesMisspeltWordsInPlace)
{
    RecordingOutput output;
    const auto result = run(correction(GetParam().text), output);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(output.text(), GetParam().corrected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineSpelling,
    ::testing::Values(
        SpellingCase{"englishSentence", "I recieve teh letter.", "I receive the letter."},
        SpellingCase{"capitalAndPunctuationKept", "Teh letter, I recieve; it's definately here!",
                     "The letter, I receive; it's definitely here!"},
        SpellingCase{"whiteSpaceAndLinesKept", "  Dear Anna,\n\n\tI beleive you.  \n",
                     "  Dear Anna,\n\n\tI believe you.  \n"},
        SpellingCase{"correctTextUnchanged", "Nothing to fix here, really.", "Nothing to fix here, really."},
        SpellingCase{"addressesCodeAndAcronymsLeftAlone",
                     "Mail teh file to bob@exampel.org or see foo_barr and NASAA.",
                     "Mail the file to bob@exampel.org or see foo_barr and NASAA."},
        SpellingCase{"frenchWithTheFrenchDictionary", "Je recois la lettre de mon ami.",
                     "Je reçois la lettre de mon ami."},
        SpellingCase{"spanishWithTheSpanishDictionary", "La casa es muy bonitta y grande.",
                     "La casa es muy bonita y grande."}),
    RowName());

TEST_F(OfflineEngineTest, TranslatesEnglishIntoSpanish)
{
    RecordingOutput output;
    const auto result = run(into("es", "The house is green."), output);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(output.text(), "La casa es verde.");
}

TEST_F(OfflineEngineTest, TranslatesBetweenThePairInTheDirectionOfTheText)
{
    for (const auto &[text, translation] :
         {std::pair<QString, QString>{"The house is green.", "La casa es verde."},
          std::pair<QString, QString>{"La casa es verde.", "The house is green."}}) {
        SCOPED_TRACE(text.toStdString());
        RecordingOutput output;
        const auto result = run(between("en", "es", text), output);
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_EQ(output.text(), translation);
    }
}

TEST_F(OfflineEngineTest, KeepsTheTextOutOfTheCommandLine)
{
    // Shell syntax in the text is just text: it reaches Apertium on its standard input.
    RecordingOutput output;
    const auto result = run(into("es", "The house; $(touch /tmp/tovrik-never) `id` | cat"), output);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_TRUE(output.text().startsWith("La casa; $(")) << output.text().toStdString();
    EXPECT_FALSE(QFile::exists("/tmp/tovrik-never"));
}

TEST_F(OfflineEngineTest, RefusesWhatItCannotDoWithoutAFakeReply)
{
    RewriteRequest restyle;
    restyle.kind = RewriteRequest::Kind::restyle;
    restyle.style = "email";
    restyle.text = "see you";
    for (const RewriteRequest &request :
         {into("fr", "The house is green."), between("en", "de", "The house is green."),
          into("xx", "The house is green."), restyle}) {
        SCOPED_TRACE(request.text.toStdString());
        RecordingOutput output;
        const auto result = run(request, output);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().code, "upstream");
        EXPECT_FALSE(result.error().message.empty());
        EXPECT_TRUE(output.pieces.isEmpty());
    }
}

TEST_F(OfflineEngineTest, ThroughTheEndpointARefusalIsAnUpstreamErrorAndAResultStreams)
{
    ServerWithEngine server(std::shared_ptr<const RewriteEngine>(engine.get(), [](const RewriteEngine *) {}));
    const auto refused = server.rewrite(
        R"({"text":"The house.","rewrite":{"kind":"translate","primary":"en","secondary":"fr"}})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 502);
    EXPECT_NE(refused->body.find(R"("code":"upstream")"), std::string::npos) << refused->body;

    const auto corrected = server.rewrite(R"({"text":"I recieve teh letter.","rewrite":{"kind":"correct"}})");
    ASSERT_TRUE(corrected);
    EXPECT_EQ(corrected->status, 200);
    EXPECT_NE(corrected->body.find("event: delta\ndata: {\"text\":\"receive \"}"), std::string::npos)
        << corrected->body;
    EXPECT_NE(corrected->body.find("event: done"), std::string::npos) << corrected->body;
}

TEST(ApertiumMode, ReadsTheInstalledModeNames)
{
    const auto plain = ApertiumMode::parse("eng-spa");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->source, QLocale::English);
    EXPECT_EQ(plain->target, QLocale::Spanish);
    EXPECT_TRUE(plain->variant.isEmpty());

    const auto variant = ApertiumMode::parse("spa-eng_US");
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->target, QLocale::English);
    EXPECT_EQ(variant->variant, "US");

    const auto twoLetters = ApertiumMode::parse("en-es");
    ASSERT_TRUE(twoLetters);
    EXPECT_EQ(twoLetters->source, QLocale::English);

    for (const char *other : {"eng-spa-anmor", "eng", "zzz-spa"})
        EXPECT_FALSE(ApertiumMode::parse(other)) << other;
}

TEST(ChildProcess, BoundsTimeAndOutputAndPassesTheInputUntouched)
{
    const std::string input = "it's $(HOME) `x`; \"quoted\"\n";
    const auto echoed = ChildProcess::run("/bin/cat", {}, {}, input, {});
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(echoed->output, input);
    EXPECT_EQ(echoed->exitCode, 0);

    ChildProcess::Limits quick;
    quick.time = std::chrono::milliseconds(200);
    EXPECT_EQ(ChildProcess::run("/bin/sleep", {"30"}, {}, {}, quick).error(),
              ChildProcess::Failure::timedOut);

    ChildProcess::Limits small;
    small.outputBytes = 1000;
    EXPECT_EQ(ChildProcess::run("/usr/bin/yes", {}, {}, {}, small).error(),
              ChildProcess::Failure::outputTooLarge);

    EXPECT_EQ(ChildProcess::run("/nonexistent/program", {}, {}, {}, {}).error(),
              ChildProcess::Failure::cannotStart);

    const auto failed = ChildProcess::run("/bin/false", {}, {}, {}, {});
    ASSERT_TRUE(failed.has_value());
    EXPECT_NE(failed->exitCode, 0);
}

} // namespace
