#include "TovrikCore/model/EventParser.h"

QList<EventParser::Event> EventParser::feed(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (line.isEmpty())
        return dispatch();
    if (line.startsWith(u':'))
        return {}; // a comment

    const Field field = splitField(line);
    if (field.name == u"event") {
        // A new name starts a new event: a stream without empty lines still separates its events.
        QList<Event> events = dispatch();
        m_name = field.value.toString();
        return events;
    }
    if (field.name == u"data")
        appendData(field.value);
    // Any other field (id, retry, ...) means nothing here.
    return {};
}

QList<EventParser::Event> EventParser::dispatch()
{
    QList<Event> events;
    if (m_dataLines > 0 && !m_overflowed)
        events.append(Event{m_name.value_or(QStringLiteral("message")), m_data});
    m_name.reset();
    m_data = QString();
    m_dataLines = 0;
    return events;
}

EventParser::Field EventParser::splitField(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return {line, {}};
    QStringView value = line.sliced(colon + 1);
    if (value.startsWith(u' '))
        value = value.sliced(1);
    return {line.first(colon), value};
}

void EventParser::appendData(QStringView value)
{
    if (m_overflowed)
        return;
    // Each line after the first costs its joining line feed too, so a flood of empty data lines
    // is bounded like a flood of text.
    const qsizetype added = value.size() + (m_dataLines > 0 ? 1 : 0);
    if (added > m_maxEventLength - m_data.size()) {
        m_overflowed = true;
        m_data = QString();
        m_dataLines = 0;
        return;
    }
    if (m_dataLines > 0)
        m_data.append(u'\n');
    m_data.append(value);
    ++m_dataLines;
}
