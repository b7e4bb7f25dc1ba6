#include "TovrikCore/pasteboard/ChromiumCustomData.h"

#include <QtEndian>

#include <cstdint>
#include <optional>

namespace {

// A cursor over the pickle. Every offset and length is 64-bit, so no sum of 32-bit fields from the
// blob can wrap around, and nothing is read or allocated before it is known to lie within `end`.
class PickleReader
{
public:
    PickleReader(QByteArrayView blob, std::uint64_t offset, std::uint64_t end)
        : m_blob(blob), m_offset(offset), m_end(end)
    {
    }

    std::optional<std::uint32_t> readUInt32()
    {
        if (m_end - m_offset < 4)
            return std::nullopt;
        const std::uint32_t value = qFromLittleEndian<std::uint32_t>(m_blob.data() + m_offset);
        m_offset += 4;
        return value;
    }

    // A length in UTF-16 units, the text, then padding to a multiple of 4 bytes.
    std::optional<QString> readString()
    {
        const auto length = readUInt32();
        if (!length)
            return std::nullopt;
        const std::uint64_t textBytes = std::uint64_t(*length) * 2;
        const std::uint64_t paddedBytes = (textBytes + 3) & ~std::uint64_t(3);
        if (m_end - m_offset < paddedBytes)
            return std::nullopt;
        QString text(qsizetype(*length), Qt::Uninitialized);
        const char *bytes = m_blob.data() + m_offset;
        for (std::uint32_t i = 0; i < *length; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(bytes + 2 * std::uint64_t(i)));
        m_offset += paddedBytes;
        // Lone surrogates are not text.
        if (!text.isValidUtf16())
            return std::nullopt;
        return text;
    }

private:
    QByteArrayView m_blob;
    std::uint64_t m_offset; // always <= m_end
    std::uint64_t m_end;    // always <= the blob's size
};

} // namespace

QMap<QString, QString> ChromiumCustomData::parse(QByteArrayView blob)
{
    const std::uint64_t size = std::uint64_t(blob.size());
    if (size < 5)
        return {};
    const std::uint64_t payloadSize = qFromLittleEndian<std::uint32_t>(blob.data());
    if (payloadSize < 4 || payloadSize > size - 4)
        return {};

    // Bytes past the pickle's end are ignored.
    PickleReader reader(blob, 4, 4 + payloadSize);
    const std::uint32_t pairCount = *reader.readUInt32();
    // The count is not trusted for any allocation: each pair needs at least 8 more bytes, so a
    // count larger than the data runs out of bytes and fails after at most size / 8 steps.
    QMap<QString, QString> map;
    for (std::uint32_t i = 0; i < pairCount; ++i) {
        auto key = reader.readString();
        if (!key)
            return {};
        auto value = reader.readString();
        if (!value)
            return {};
        map.insert(*key, *value);
    }
    return map;
}
