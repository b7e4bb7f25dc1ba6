// Feeds arbitrary bytes to the Chromium custom-data reader: any blob another program puts on the
// clipboard must parse or give the empty map, never crash or over-read. A map that was read must
// also survive being written back and read again unchanged.
#include "TovrikCore/pasteboard/ChromiumCustomData.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace {

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray pickle(const QMap<QString, QString> &map)
{
    QByteArray payload;
    appendU32(payload, quint32(map.size()));
    const auto appendString = [&](const QString &text) {
        appendU32(payload, quint32(text.size()));
        for (const QChar c : text) {
            char bytes[2];
            qToLittleEndian(c.unicode(), bytes);
            payload.append(bytes, 2);
        }
        while (payload.size() % 4)
            payload.append('\0');
    };
    for (auto it = map.begin(); it != map.end(); ++it) {
        appendString(it.key());
        appendString(it.value());
    }
    QByteArray blob;
    appendU32(blob, quint32(payload.size()));
    return blob + payload;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QMap<QString, QString> map =
        ChromiumCustomData::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!map.isEmpty() && ChromiumCustomData::parse(pickle(map)) != map)
        __builtin_trap();
    return 0;
}
