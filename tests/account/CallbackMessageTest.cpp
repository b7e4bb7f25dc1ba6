// What the callback channel makes of the bytes a connection sent so far: wait for a whole line,
// drop what is too long, and take the first line only.
#include "RowName.h"
#include "Tovrik/account/CallbackChannel.h"

#include <gtest/gtest.h>

namespace {

using Kind = CallbackChannel::Message::Kind;

// One row: the bytes received and what messageIn must make of them. The url stays empty for every
// kind but a callback.
struct Case
{
    const char *name;
    QByteArray received;
    Kind kind;
    QString url;
};

class CallbackMessage : public ::testing::TestWithParam<Case>
{
};

TEST_P(CallbackMessage, ReadsTheFirstLineWithinTheBound)
{
    const Case &c = GetParam();
    const CallbackChannel::Message message = CallbackChannel::messageIn(c.received);
    EXPECT_EQ(message.kind, c.kind);
    EXPECT_EQ(message.url, c.url);
}

// The prefix is 23 bytes, so this is maxCallbackBytes - 1 bytes long. With its newline it is
// exactly maxCallbackBytes and still accepted; with one more 'a' the line is one byte over and
// must be oversized. A prefix of another length needs another number than 24.
const QByteArray longest =
    "tovrik://callback?code=" + QByteArray(CallbackChannel::maxCallbackBytes - 24, 'a');

// Blanks and the carriage return around a line are trimmed, a hand-over must be the whole line,
// and an invalid byte becomes U+FFFD instead of the line being dropped. An empty line is a
// callback with an empty url.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CallbackMessage,
    ::testing::Values(
        Case{"nothing", "", Kind::incomplete, {}},
        Case{"half_a_line", "tovrik://callback?code=ab", Kind::incomplete, {}},
        Case{"callback", "tovrik://callback?code=ab\n", Kind::callback, "tovrik://callback?code=ab"},
        Case{"crlf_and_blanks", "  tovrik://callback?code=ab \r\n", Kind::callback,
             "tovrik://callback?code=ab"},
        Case{"only_the_first_line", "tovrik://a\ntovrik://b\n", Kind::callback, "tovrik://a"},
        Case{"hand_over", "hand-over\n", Kind::handOver, {}},
        Case{"hand_over_in_a_longer_line", "hand-over please\n", Kind::callback, "hand-over please"},
        Case{"empty_line", "\n", Kind::callback, {}},
        Case{"invalid_utf8", "tovrik://\xff\n", Kind::callback, QStringLiteral("tovrik://\uFFFD")},
        Case{"line_filling_the_bound", longest + '\n', Kind::callback, QString::fromUtf8(longest)},
        Case{"one_byte_past_the_bound", longest + "a\n", Kind::oversized, {}},
        Case{"past_the_bound_without_a_line",
             QByteArray(CallbackChannel::maxCallbackBytes + 1, 'a'),
             Kind::oversized,
             {}}),
    RowName());

} // namespace
