#pragma once

#include "server/RewriteRequest.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <string>

// Where an engine's reply goes while it is being made: one call per piece, as the model hands
// them out. Each piece becomes one "delta" event.
class RewriteOutput
{
public:
    virtual ~RewriteOutput() = default;
    // False once nobody waits for the reply any more; the engine should stop then.
    virtual bool delta(const QString &piece) = 0;
    virtual bool cancelled() const = 0;
};

// How a finished reply went: the numbers of the "done" event, each absent when unknown.
struct EngineDone
{
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> upstreamFirstByteMs;
    std::optional<qint64> upstreamMs;
};

// Why an engine gave no (whole) reply. `code` is the wire's error code ("upstream",
// "rate_limited", "too_long", "truncated", "empty"); `status` the HTTP status used when nothing
// was streamed yet; `message` goes to the server's log only and never holds the user's text.
struct EngineError
{
    std::string code = "upstream";
    int status = 502;
    std::string message;
};

// What stands behind the rewrite endpoint. An engine runs one request on the calling thread and
// may be called from several threads at once.
class RewriteEngine
{
public:
    virtual ~RewriteEngine() = default;
    virtual std::string name() const = 0;
    virtual std::expected<EngineDone, EngineError> rewrite(const RewriteRequest &request,
                                                           RewriteOutput &output) const = 0;
};

// A plain, deterministic engine, so that what the program receives can be predicted exactly and
// nobody mistakes it for a model: corrections fix a small list of common misspellings; every
// other kind only tags the text ("[fr] text", "[en<>fr] text", "[concise] text").
class SimpleRewriteEngine : public RewriteEngine
{
public:
    std::string name() const override { return "simple"; }
    std::expected<EngineDone, EngineError> rewrite(const RewriteRequest &request,
                                                   RewriteOutput &output) const override;

    // The whole reply, in the pieces it is streamed in.
    static QStringList replyPieces(const RewriteRequest &request);

    // The text with the known misspellings fixed, keeping a leading capital or all capitals.
    static QString correct(const QString &text);

    // The text cut after each run of white space: "a b  c" gives "a ", "b  ", "c".
    static QStringList pieces(const QString &text);
};
