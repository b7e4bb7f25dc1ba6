/*
 * Checks how a failed model request turns into a ModelError and how that error compares and reads.
 * An error is built from an HTTP status and an optional code sent by the server; known pairs
 * become named cases and the rest keep both values in an http case. Descriptions are looked up
 * through Qt's translation system at the moment they are asked for, so the last test can swap the
 * language by installing a translator.
 */
#include "TovrikCore/model/ModelError.h"
#include "RowName.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

struct MappingCase
{
    const char *name;
    qint64 status;
    // Absent and empty are different: with status 401, no code means refused, but an empty code
    // counts as an unknown one and stays http.
    std::optional<QString> code;
    ModelError expected;
};

using Rows::PrintTo;

class ModelErrorMapping : public ::testing::TestWithParam<MappingCase>
{
};

// The status is consulted only when there is no code at all. A known code wins over whatever
// status came with it, and an unknown code blocks the fallback to the status.
TEST_P(ModelErrorMapping, CodeDecidesBeforeStatus)
{
    const MappingCase &c = GetParam();
    EXPECT_EQ(ModelError(c.status, c.code), c.expected);
}

// For example, 500 with "too_long" is tooLong and even 200 with "RATE_LIMITED" is rateLimited,
// while 401 with "token_expired" stays http(401, "token_expired") and does not become refused. The
// rate limit code is accepted in all lower or all upper case, but not mixed. Without a code, 401,
// 413 and 429 have a named case; 418 and 0 do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelErrorMapping,
    ::testing::Values(
        MappingCase{"unauthorizedCode", 403, "unauthorized", ModelError::refused()},
        MappingCase{"waitlistedCode", 403, "waitlisted", ModelError::waitlisted()},
        MappingCase{"tooLongCodeOn500", 500, "too_long", ModelError::tooLong()},
        MappingCase{"rateLimitedLower", 429, "rate_limited", ModelError::rateLimited()},
        MappingCase{"rateLimitedUpper", 200, "RATE_LIMITED", ModelError::rateLimited()},
        MappingCase{"rateLimitedMixedCase", 429, "Rate_Limited", ModelError::http(429, "Rate_Limited")},
        MappingCase{"upstreamCode", 502, "upstream", ModelError::upstream()},
        MappingCase{"unknownCodeOn401", 401, "token_expired", ModelError::http(401, "token_expired")},
        MappingCase{"emptyCodeOn401", 401, QString(""), ModelError::http(401, QString(""))},
        MappingCase{"noCode401", 401, std::nullopt, ModelError::refused()},
        MappingCase{"noCode413", 413, std::nullopt, ModelError::tooLong()},
        MappingCase{"noCode429", 429, std::nullopt, ModelError::rateLimited()},
        MappingCase{"noCode418", 418, std::nullopt, ModelError::http(418, std::nullopt)},
        MappingCase{"noCodeNotHttp", 0, std::nullopt, ModelError::http(0, std::nullopt)},
        // No code names the cases that only the stream and the account path raise.
        MappingCase{"emptyIsNotACode", 200, "empty", ModelError::http(200, "empty")},
        MappingCase{"truncatedIsNotACode", 200, "truncated", ModelError::http(200, "truncated")},
        MappingCase{"signedOutIsNotACode", 401, "signedOut", ModelError::http(401, "signedOut")}),
    RowName());

TEST(ModelError, EqualityLooksAtTheHttpPayload)
{
    EXPECT_NE(ModelError::http(502, std::nullopt), ModelError::http(502, QString("")));
    EXPECT_NE(ModelError::http(502, "x"), ModelError::http(503, "x"));
    EXPECT_EQ(ModelError::http(502, "x"), ModelError::http(502, "x"));
    EXPECT_NE(ModelError::upstream(), ModelError::emptyReply());
    // A mapped case keeps no trace of the status it came from.
    EXPECT_EQ(ModelError(500, "upstream"), ModelError(502, "upstream"));
    // Named cases report 0, so callers cannot use status() to recover the original response.
    EXPECT_EQ(ModelError(500, "upstream").status(), 0);
}

TEST(ModelError, EnglishDescriptions)
{
    // The first row goes through the mapping constructor and ends up as http. The second exceeds
    // 32 bits and would come out wrong if the status were narrowed before formatting.
    const std::pair<ModelError, const char *> table[] = {
        {ModelError(418, std::nullopt), "The model answered with HTTP 418."},
        {ModelError::http(9000000000, "x"), "The model answered with HTTP 9000000000."},
        {ModelError::emptyReply(), "The model sent back nothing."},
        {ModelError::truncated(), "The model's reply was cut short."},
        {ModelError::refused(), "The server refused the developer token."},
        {ModelError::tooLong(), "The text is too long."},
        {ModelError::rateLimited(), "Too many requests."},
        {ModelError::upstream(), "The model failed."},
        {ModelError::waitlisted(), "The account is on the waitlist."},
        {ModelError::signedOut(), "Sign in to use Tovrik."},
    };
    for (const auto &[error, text] : table) {
        // Names the row in a failure message, since all rows share the same expectation line.
        SCOPED_TRACE(text);
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(text));
    }
}

// Stands in for a shipped translation of the core's table: answers only in the core's context.
class CoreContextTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null string tells Qt that this translator has no answer, so texts from other contexts
        // stay as they are.
        if (qstrcmp(context, "TovrikCore") != 0)
            return {};
        // The placeholder must survive translation, because the number is filled in afterwards.
        if (qstrcmp(sourceText, "The model answered with HTTP %1.") == 0)
            return QStringLiteral("Le modèle a répondu HTTP %1.");
        // Wrapping the source text shows which entry was looked up without needing a full
        // translation table.
        return QStringLiteral("«%1»").arg(QString::fromUtf8(sourceText));
    }
    // A QTranslator with no file loaded reports itself empty; this one answers from code, so it
    // must say otherwise.
    bool isEmpty() const override { return false; }
};

TEST(ModelError, DescriptionsComeFromTheCoreTable)
{
    CoreContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const QString http = ModelError::http(503, std::nullopt).errorDescription();
    const QString upstream = ModelError::upstream().errorDescription();
    // Removed before the checks, so the translator does not outlive its scope or change the
    // English texts other tests expect. The strings above were already made and keep their
    // language.
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(http, QString("Le modèle a répondu HTTP 503."));
    EXPECT_EQ(upstream, QString("«The model failed.»"));
}

} // namespace
