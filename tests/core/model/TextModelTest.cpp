/*
 * Pins what a caller holding just a TextModel reference gets from rewrite(), either a reply or a
 * failure of a known type, and the text describe() gives for each kind of failure.
 */
#include "TovrikCore/model/TextModel.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace {

// A model that answers from a script, as the pipeline's tests will hold one.
class ScriptedModel : public TextModel
{
public:
    QString name() const override { return QStringLiteral("Scripted"); }
    QCoro::Task<TextModelResult> rewrite(Rewrite rewrite, QString text, CancelToken token) override
    {
        // Tested before the empty text, so a cancelled call reports its cancellation even when the
        // text is empty too.
        if (token.isCancelled())
            co_return std::unexpected(NetworkFailure{QNetworkReply::OperationCanceledError, "cancelled"});
        if (text.isEmpty())
            co_return std::unexpected(ModelError::emptyReply());
        co_return ModelReply{rewrite.label() + u':' + text, 3, 4, std::nullopt, 9};
    }
    void warm() override {}
};

TEST(TextModel, ReplyOrTypedFailureThroughTheInterface)
{
    ScriptedModel scripted;
    TextModel &model = scripted;

    const TextModelResult reply = QCoro::waitFor(model.rewrite(Rewrite::correct(), "teh"));
    ASSERT_TRUE(reply);
    // The label and the text joined by a colon: "correct" and "teh" give "correct:teh".
    EXPECT_EQ(*reply, (ModelReply{"correct:teh", 3, 4, std::nullopt, 9}));
    EXPECT_NE(*reply, (ModelReply{"correct:teh", 3, 4, 0, 9})); // absent equals only absent

    const TextModelResult empty = QCoro::waitFor(model.rewrite(Rewrite::correct(), ""));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), TextModelFailure(ModelError::emptyReply()));

    CancelToken token;
    token.cancel();
    // The token is cancelled before the call, so the script's first branch answers and "x" is not
    // rewritten.
    const TextModelResult stopped = QCoro::waitFor(model.rewrite(Rewrite::correct(), "x", token));
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(std::get<NetworkFailure>(stopped.error()).isCancellation());
}

TEST(TextModel, DescribeForLogLines)
{
    // A ModelError gets its sentence from the status, here 413 without a code; the other kinds
    // below give back the text they hold.
    EXPECT_EQ(describe(ModelError(413, std::nullopt)), QString("The text is too long."));
    EXPECT_EQ(describe(NetworkFailure{QNetworkReply::TimeoutError, "Operation timed out"}),
              QString("Operation timed out"));
    EXPECT_EQ(describe(DecodingFailure{"illegal value"}), QString("illegal value"));
    EXPECT_EQ(describe(ServiceFailure{"secret store locked"}), QString("secret store locked"));
}

} // namespace
