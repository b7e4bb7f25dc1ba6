/*
 * Feeds JSON texts to the batch decoder and checks which are accepted and what kind of error the
 * others give. Small helpers paste the text together, so that a row can change one part of a valid
 * batch and keep the rest. The text is written by hand and not by the encoder, which allows extra
 * keys, wrong types and values out of range.
 */
#include "RowName.h"
#include "TovrikCore/metrics/ClientMetricsBatch.h"

#include <gtest/gtest.h>

namespace {

using Kind = BatchDecodingError::Kind;

// The extra text goes in before the closing brace and has to bring its own leading comma.
QByteArray rewriteEvent(const char *extra = "")
{
    return QByteArray(R"({"kind":"rewrite","rewriteKind":"correct","outcome":"applied","durationMs":12)") +
           extra + "}";
}

// Values are pasted in unescaped, events must already be joined by commas, and extra lands after
// the events array with its own comma. Empty events give an empty array.
QByteArray batch(const QByteArray &events, const char *platform = "linux", const char *appVersion = "1.4.2",
                 const char *osVersion = "6.1.0", const char *extra = "")
{
    return QByteArray(R"({"platform":")") + platform + R"(","appVersion":")" + appVersion +
           R"(","osVersion":")" + osVersion + R"(","events":[)" + events + "]" + extra + "}";
}

QByteArray repeated(const QByteArray &event, int count)
{
    QByteArrayList list;
    for (int i = 0; i < count; ++i)
        list.append(event);
    return list.join(',');
}

struct DecodeCase
{
    const char *name;
    QByteArray json;
    std::optional<Kind> failure; // none: accepted
    // Where the error lies; empty stands for the batch itself. It is compared only for rows that
    // expect dataCorrupted from text starting with a brace.
    QStringList codingPath = {};
};

using Rows::PrintTo;

class BatchDecoding : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(BatchDecoding, AcceptsOnlyWellFormedBatches)
{
    const auto result = ClientMetricsBatch::decode(GetParam().json);
    if (!GetParam().failure) {
        // The streamed text is evaluated only if the check fails, so error() is not called on a
        // result that holds a value.
        EXPECT_TRUE(result.has_value()) << qPrintable(result.error().debugDescription);
        return;
    }
    // Ends the test here if the batch was accepted, as the lines below need a result that holds an
    // error.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, *GetParam().failure);
    // Text that is not JSON, such as platform:linux, also gives dataCorrupted, but the fixed
    // description and the path are expected only from an object that breaks a rule.
    if (*GetParam().failure == Kind::dataCorrupted && GetParam().json.startsWith('{')) {
        EXPECT_EQ(result.error().debugDescription, "not a batch of packages/protocol");
        EXPECT_EQ(result.error().codingPath, GetParam().codingPath);
    }
}

const QStringList firstEvent{"events", "Index 0"};

// Twenty events pass, none or twenty-one do not. A whole number may be written 12.0, but 12.5 is
// refused. Versions must arrive in final form: " 1.4.2" and "1.4.2+57" are refused here although
// normalizedAppVersion would tidy them. A missing key gives keyNotFound and a wrong JSON type
// typeMismatch; missingPlatform also has no events, yet the missing key is what gets reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchDecoding,
    ::testing::Values(
        DecodeCase{"oneRewrite", batch(rewriteEvent()), std::nullopt},
        DecodeCase{"macosPlatform", batch(rewriteEvent(), "macos"), std::nullopt},
        DecodeCase{"windowsPlatform", batch(rewriteEvent(), "windows"), std::nullopt},
        DecodeCase{"twentyEvents", batch(repeated(rewriteEvent(), 20)), std::nullopt},
        DecodeCase{"integralFraction", batch(R"({"kind":"hookStall","count":12.0})"), std::nullopt},
        DecodeCase{"updaterPairNeverRecorded",
                   batch(R"({"kind":"updater","action":"check","outcome":"installed"})"), std::nullopt},
        DecodeCase{"fourPartOsVersion", batch(rewriteEvent(), "linux", "1.4.2", "6.1.0.7"), std::nullopt},
        DecodeCase{"extraTopLevelKey", batch(rewriteEvent(), "linux", "1.4.2", "6.1.0", R"(,"user":"x")"),
                   Kind::dataCorrupted},
        DecodeCase{"unknownPlatform", batch(rewriteEvent(), "ios"), Kind::dataCorrupted},
        DecodeCase{"appVersionWithBuildPart", batch(rewriteEvent(), "linux", "1.4.2+57"),
                   Kind::dataCorrupted},
        DecodeCase{"appVersionWithSpaces", batch(rewriteEvent(), "linux", " 1.4.2"), Kind::dataCorrupted},
        DecodeCase{"fivePartOsVersion", batch(rewriteEvent(), "linux", "1.4.2", "1.2.3.4.5"),
                   Kind::dataCorrupted},
        DecodeCase{"osVersionWithText", batch(rewriteEvent(), "linux", "1.4.2", "6.1.0-18"),
                   Kind::dataCorrupted},
        DecodeCase{"noEvents", batch(""), Kind::dataCorrupted},
        DecodeCase{"twentyOneEvents", batch(repeated(rewriteEvent(), 21)), Kind::dataCorrupted},
        DecodeCase{"eventWithExtraKey", batch(rewriteEvent(R"(,"text":"hello")")), Kind::dataCorrupted,
                   firstEvent},
        DecodeCase{"hookStallCountZero", batch(R"({"kind":"hookStall","count":0})"), Kind::dataCorrupted,
                   firstEvent},
        DecodeCase{
            "durationTooLong",
            batch(R"({"kind":"rewrite","rewriteKind":"correct","outcome":"applied","durationMs":600001})"),
            Kind::dataCorrupted, firstEvent},
        DecodeCase{"fractionalCount", batch(R"({"kind":"hookStall","count":12.5})"), Kind::dataCorrupted,
                   firstEvent},
        DecodeCase{"unknownOutcome",
                   batch(R"({"kind":"rewrite","rewriteKind":"correct","outcome":"pasted","durationMs":1})"),
                   Kind::dataCorrupted, firstEvent},
        DecodeCase{"unknownKind", batch(R"({"kind":"crash"})"), Kind::dataCorrupted, firstEvent},
        DecodeCase{"missingPlatform", R"({"appVersion":"1.4.2","osVersion":"6.1.0","events":[]})",
                   Kind::keyNotFound},
        DecodeCase{"missingDuration",
                   batch(R"({"kind":"rewrite","rewriteKind":"correct","outcome":"applied"})"),
                   Kind::keyNotFound},
        DecodeCase{
            "durationAsText",
            batch(R"({"kind":"rewrite","rewriteKind":"correct","outcome":"applied","durationMs":"1"})"),
            Kind::typeMismatch},
        DecodeCase{"eventsNotAnArray",
                   R"({"platform":"linux","appVersion":"1.4.2","osVersion":"6.1.0","events":{}})",
                   Kind::typeMismatch},
        DecodeCase{"notAnObject", "[1]", Kind::typeMismatch},
        DecodeCase{"notJson", "platform:linux", Kind::dataCorrupted}),
    RowName());

} // namespace
