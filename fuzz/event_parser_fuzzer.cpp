// Feeds arbitrary bytes to the event parser as the lines of a reply body. The first byte picks
// the bound on one event (small ones reach the overflow path) and how the rest becomes text:
// UTF-8 as the reader decodes it, or raw UTF-16 with lone surrogates and all.
#include "TovrikCore/model/EventParser.h"

#include <QString>
#include <QStringTokenizer>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString textOf(const uint8_t *data, size_t size, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);
    return text;
}

void checkEvents(const QList<EventParser::Event> &events, const EventParser &parser)
{
    check(events.size() <= 1);
    for (const EventParser::Event &event : events)
        check(event.data.size() <= parser.maxEventLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const qsizetype bound =
        (mode & 0x7f) == 0x7f ? EventParser::defaultMaxEventLength : qsizetype(mode & 0x7f);
    const QString body = textOf(data + 1, size - 1, mode & 0x80);

    EventParser parser(bound);
    for (QStringView line : QStringTokenizer(body, u'\n')) {
        const bool wasOverflowed = parser.overflowed();
        const QList<EventParser::Event> events = parser.feed(line);
        checkEvents(events, parser);
        check(!wasOverflowed || (events.isEmpty() && parser.overflowed()));
        check(parser.joinedData().size() <= bound);
        check(parser.dataLineCount() <= parser.joinedData().size() + 1);

        const EventParser::Field field = EventParser::splitField(line);
        check(field.name.size() + field.value.size() <= line.size());
    }
    const QList<EventParser::Event> last = parser.dispatch();
    checkEvents(last, parser);
    check(!parser.name() && parser.dataLineCount() == 0 && parser.joinedData().isEmpty());
    return 0;
}
