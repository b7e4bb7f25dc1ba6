// Feeds arbitrary bytes to what the client reads of the text model's reply: the JSON in the data
// of a "delta", "done" or "error" event (the first byte picks which, and whether text already
// came), and the JSON error body of a non-200 reply. No input may crash them; a "delta" only ever
// adds its text, and never past the reply's bound.
#include "TovrikCore/model/TovrikServerModel.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const names[] = {"delta", "done", "error", "message"};
    const QByteArray json(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    EventParser::Event event{QString::fromLatin1(names[data[0] & 3]), QString::fromUtf8(json)};
    QString replyText = (data[0] & 4) ? QStringLiteral("earlier ") : QString();
    const QString before = replyText;
    const auto outcome = TovrikServerModel::handle(event, replyText);
    if (!replyText.startsWith(before) || replyText.size() > TovrikServerModel::maxReplyLength)
        std::abort();
    if (event.name != QLatin1String("delta") && replyText != before)
        std::abort();
    if (outcome && outcome->has_value() && (*outcome)->text != replyText)
        std::abort();
    (void)TovrikServerModel::errorCode(json);
    return 0;
}
