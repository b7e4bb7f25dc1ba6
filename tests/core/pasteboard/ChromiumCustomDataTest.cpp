/*
 * Builds clipboard blobs byte by byte and checks the map the parser makes of them. A blob is a
 * payload size, then a pair count, then the keys and values as length-prefixed UTF-16 text, with
 * the numbers in little-endian order. The well-formed tests show which pairs win and which bytes
 * are ignored, and the table of broken blobs expects an empty map for each row, not the pairs read
 * before the fault.
 */
#include "TovrikCore/pasteboard/ChromiumCustomData.h"
#include "RowName.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <optional>
#include <string>

using Map = QMap<QString, QString>;

namespace {

// Writes a pickle the way Chromium does; the payload size is filled in by `blob()` unless a test
// overrides it.
class Pickle
{
public:
    Pickle &u32(quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_payload.append(bytes, 4);
        return *this;
    }
    Pickle &raw(QByteArrayView bytes)
    {
        m_payload.append(bytes);
        return *this;
    }
    // The length counts UTF-16 units, not bytes: "xyz" writes 3, then 6 bytes of text, then 2 zero
    // bytes. A character outside the basic plane counts as two units.
    Pickle &string(const QString &text)
    {
        u32(quint32(text.size()));
        for (const QChar c : text)
            raw(QByteArray(1, char(c.unicode() & 0xFF)) + QByteArray(1, char(c.unicode() >> 8)));
        // The padding is measured on the whole payload, which equals padding the string itself as
        // long as the string starts on a multiple of four.
        while (m_payload.size() % 4)
            m_payload.append('\0');
        return *this;
    }
    // The size in front does not count its own four bytes. A given size replaces only that number
    // and leaves the payload whole, so the two can disagree.
    QByteArray blob(std::optional<quint32> payloadSize = std::nullopt) const
    {
        char bytes[4];
        qToLittleEndian(payloadSize.value_or(quint32(m_payload.size())), bytes);
        return QByteArray(bytes, 4) + m_payload;
    }

private:
    QByteArray m_payload;
};

TEST(ChromiumCustomData, ReadsEveryPairLaterKeysWin)
{
    const QByteArray blob = Pickle()
                                .u32(3)
                                .string("text/plain")
                                .string("héllo")
                                .string("vscode-editor-data")
                                .string(R"({"isFromEmptySelection":true})")
                                .string("text/plain")
                                .string("😀 later")
                                .blob();
    EXPECT_EQ(ChromiumCustomData::parse(blob),
              (Map{{"text/plain", "😀 later"}, {"vscode-editor-data", R"({"isFromEmptySelection":true})"}}));
}

TEST(ChromiumCustomData, IgnoresWhatFollowsThePickle)
{
    Pickle pickle;
    pickle.u32(1).string("a").string("b");
    const QByteArray exact = pickle.blob();
    const Map expected{{"a", "b"}};
    // Trailing bytes outside the pickle, and bytes inside it after the last pair.
    EXPECT_EQ(ChromiumCustomData::parse(exact + "junk"), expected);
    // The four raw bytes are counted in the payload size here, while the pair count stays 1.
    EXPECT_EQ(ChromiumCustomData::parse(pickle.raw("\x01\x02\x03\x04").blob()), expected);
}

TEST(ChromiumCustomData, EmptyKeyHasNoTextAndNoPadding)
{
    EXPECT_EQ(ChromiumCustomData::parse(Pickle().u32(1).u32(0).string("value").blob()), (Map{{"", "value"}}));
}

struct MalformedCase
{
    const char *name;
    QByteArray blob;
};

using Rows::PrintTo;

class ChromiumCustomDataMalformed : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(ChromiumCustomDataMalformed, GivesTheEmptyMap)
{
    EXPECT_EQ(ChromiumCustomData::parse(GetParam().blob), Map());
}

// Two pairs, the second value "xyz" (6 text bytes + 2 padding): its padding ends at the pickle's end.
Pickle twoPairs()
{
    // The payload is 4 bytes of count, three strings of 8 and a last one of 12, so 40 bytes, and
    // 44 with the size in front. One row below declares 39 of them, another drops the final byte.
    return Pickle().u32(2).string("k1").string("v1").string("k2").string("xyz");
}

QByteArray withoutLastByte(QByteArray blob)
{
    blob.chop(1);
    return blob;
}

// The doubled length 0x80000000 would wrap to 0 in 32 bits and look like an empty string, so the
// row guards the size arithmetic. The four-byte row passes its length because its bytes include
// zeros.
const MalformedCase kMalformedData[] = {
    {"empty", QByteArray()},
    {"exactlyFourBytes", QByteArray("\x04\0\0\0", 4)},
    {"payloadTooSmallForTheCount", Pickle().u32(1).string("a").string("b").blob(3)},
    {"payloadSizeExceedsTheData", Pickle().u32(1).string("a").string("b").blob(17)},
    {"payloadSizeHuge", Pickle().u32(1).string("a").string("b").blob(0xFFFFFFFF)},
    {"noPairs", Pickle().u32(0).blob()},
    {"secondValuePaddingOneBytePastThePickle", twoPairs().blob(quint32(twoPairs().blob().size() - 4 - 1))},
    {"secondValuePaddingOneBytePastTheData", withoutLastByte(twoPairs().blob())},
    {"countLargerThanThePairs", Pickle().u32(0xFFFFFFFF).string("a").string("b").blob()},
    {"lengthOverflowsWhenDoubled", Pickle().u32(1).u32(0x80000000).raw("abcd").blob()},
    {"lengthPastTheEnd", Pickle().u32(1).u32(0xFFFFFFFF).blob()},
    {"valueMissing", Pickle().u32(1).string("key").blob()},
    {"loneSurrogate", Pickle().u32(1).string("k").string(QString(QChar(0xD800))).blob()},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChromiumCustomDataMalformed, ::testing::ValuesIn(kMalformedData), RowName());

} // namespace
