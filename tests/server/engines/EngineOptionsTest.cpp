/*
 * Checks how command-line flags and environment variables choose the rewrite engine, and that the
 * upstream key stays out of the notes. Each test calls choose(), which parses the flags, hands the
 * options a lookup into a map instead of the real environment, and returns the engine or the error
 * with the notes collected on the way. No test sends a rewrite, so the upstream addresses need not
 * answer.
 */
#include "server/engines/EngineOptions.h"

#include <QCoreApplication>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <map>

namespace {

// Parses `arguments` as tovrik-server would, with `environment` in place of the process's.
struct Choice
{
    std::expected<std::shared_ptr<const RewriteEngine>, QString> engine;
    QStringList notes;
};

Choice choose(QStringList arguments, const std::map<std::string, QString> &environment = {})
{
    QCommandLineParser parser;
    const EngineOptions options;
    options.addTo(parser);
    // QCommandLineParser takes the first argument for the program's name and would otherwise skip
    // a real flag.
    arguments.prepend("tovrik-server");
    EXPECT_TRUE(parser.parse(arguments)) << parser.errorText().toStdString();
    Choice choice;
    choice.engine = options.create(
        parser,
        [&](const char *name) {
            const auto found = environment.find(name);
            // A variable that is not in the map reads as an empty string.
            return found == environment.end() ? QString() : found->second;
        },
        [&](const QString &note) { choice.notes.append(note); });
    return choice;
}

std::string engineName(const Choice &choice)
{
    // The prefix keeps a failure from passing for an engine's name and shows its reason in the
    // test output.
    return choice.engine ? (*choice.engine)->name() : "error: " + choice.engine.error().toStdString();
}

TEST(EngineOptions, PicksTheEngineFromFlagsThenEnvironment)
{
    EXPECT_EQ(engineName(choose({})), "simple");
    EXPECT_EQ(engineName(choose({"--engine", "offline"})), "offline");
    EXPECT_EQ(engineName(choose({}, {{"TOVRIK_SERVER_ENGINE", "offline"}})), "offline");
    // With both set, the flag wins.
    EXPECT_EQ(engineName(choose({"--engine", "simple"}, {{"TOVRIK_SERVER_ENGINE", "offline"}})), "simple");
    // auto: the upstream once one is set, else offline.
    EXPECT_EQ(engineName(choose({"--engine", "auto"})), "offline");
    EXPECT_EQ(engineName(choose({"--engine", "auto", "--upstream-url", "http://127.0.0.1:11434/v1"})),
              "upstream");
    EXPECT_EQ(engineName(choose({"--engine", "auto"}, {{"TOVRIK_UPSTREAM_URL", "http://127.0.0.1:8080/v1"}})),
              "upstream");
    // Asked for by name, the upstream needs its address; only auto falls back to offline without
    // one.
    EXPECT_FALSE(choose({"--engine", "upstream"}).engine.has_value());
    EXPECT_FALSE(choose({"--engine", "magic"}).engine.has_value());
}

TEST(EngineOptions, TakesTheKeyFromANamedVariableOrAFileAndNeverShowsIt)
{
    const QString secret = "sk-very-secret-key";
    const Choice fromVariable = choose({"--engine", "upstream", "--upstream-url",
                                        "https://api.example.test/v1", "--upstream-key-env", "MY_KEY"},
                                       {{"MY_KEY", secret}});
    ASSERT_TRUE(fromVariable.engine.has_value()) << fromVariable.engine.error().toStdString();

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(secret.toUtf8() + "\n");
    // The options read the file by name while it is still open here, so the buffered bytes have to
    // be written out first.
    file.flush();
    const Choice fromFile = choose({"--engine", "upstream", "--upstream-url", "https://api.example.test/v1",
                                    "--upstream-key-file", file.fileName()});
    ASSERT_TRUE(fromFile.engine.has_value()) << fromFile.engine.error().toStdString();

    for (const Choice *choice : {&fromVariable, &fromFile}) {
        // With no notes at all, the loop below would pass without checking anything.
        ASSERT_FALSE(choice->notes.isEmpty());
        for (const QString &note : choice->notes)
            EXPECT_FALSE(note.contains(secret)) << note.toStdString();
    }

    // A named variable that is empty or a missing file stops the start, rather than running without the key.
    EXPECT_FALSE(choose({"--engine", "upstream", "--upstream-url", "http://127.0.0.1:1/v1",
                         "--upstream-key-env", "UNSET_KEY"})
                     .engine.has_value());
    EXPECT_FALSE(choose({"--engine", "upstream", "--upstream-url", "http://127.0.0.1:1/v1",
                         "--upstream-key-file", "/nonexistent/key"})
                     .engine.has_value());
}

} // namespace
