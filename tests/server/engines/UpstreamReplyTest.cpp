// Reading an upstream's reply apart from its connection: the body may arrive cut anywhere, even
// inside a line break, and reads the same.
#include "server/engines/UpstreamReply.h"

#include <gtest/gtest.h>

namespace {

class Collect : public RewriteOutput
{
public:
    bool delta(const QString &piece) override
    {
        pieces.append(piece);
        return true;
    }
    bool cancelled() const override { return false; }
    QStringList pieces;
};

TEST(UpstreamReply, AStreamCutAnywhereReadsTheSame)
{
    // CRLF line ends, an event whose data spans two lines, comments and fields that are not data,
    // and a last event without its closing blank line.
    const std::string body =
        "event: message\r\nid: 1\r\ndata: {\"choices\":[{\"delta\":{\"content\":\"The \"}}]}\r\n\r\n"
        ": keep-alive\r\n\r\n"
        "data: {\"choices\":\r\ndata: [{\"delta\":{\"content\":\"cat\"}}]}\r\n\r\n"
        "data: not json\n\n"
        "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}],"
        "\"usage\":{\"prompt_tokens\":9,\"completion_tokens\":2}}";
    for (size_t piece = 1; piece <= body.size(); ++piece) {
        SCOPED_TRACE(piece);
        Collect output;
        UpstreamReply reply(output);
        reply.setStatus(200);
        for (size_t at = 0; at < body.size(); at += piece)
            ASSERT_TRUE(reply.feed(body.data() + at, std::min(piece, body.size() - at)));
        reply.finish();
        EXPECT_EQ(output.pieces, QStringList({"The ", "cat"}));
        EXPECT_FALSE(reply.failure().has_value());
        EXPECT_TRUE(reply.complete());
        EXPECT_EQ(reply.usage().inputTokens, 9);
        EXPECT_EQ(reply.usage().outputTokens, 2);
    }
}

TEST(UpstreamReply, AnErrorBodyIsReadOnlyWithinItsBound)
{
    const std::string error = R"({"error":{"code":"context_length_exceeded"}})";
    const std::string blanks(UpstreamReply::maxErrorBody, ' ');
    struct Case
    {
        std::string before;
        std::string code;
        int status;
    };
    // JSON allows the blanks before the object; past the bound the object is never kept.
    for (const Case &c : {Case{"", "too_long", 413}, Case{blanks.substr(1000), "too_long", 413},
                          Case{blanks, "upstream", 502}}) {
        SCOPED_TRACE(c.before.size());
        Collect output;
        UpstreamReply reply(output);
        reply.setStatus(400);
        ASSERT_TRUE(reply.feed(c.before.data(), c.before.size()));
        ASSERT_TRUE(reply.feed(error.data(), error.size()));
        reply.finish();
        EXPECT_TRUE(output.pieces.isEmpty());
        EXPECT_EQ(reply.statusFailure().code, c.code);
        EXPECT_EQ(reply.statusFailure().status, c.status);
    }
}

TEST(UpstreamReply, ALinePastTheBoundEndsTheReply)
{
    Collect output;
    UpstreamReply reply(output);
    reply.setStatus(200);
    const std::string line = "data: " + std::string(UpstreamReply::maxLine, 'a');
    EXPECT_FALSE(reply.feed(line.data(), line.size()));
    EXPECT_FALSE(reply.complete());
}

} // namespace
