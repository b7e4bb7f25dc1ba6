#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Turns the lines of a server-sent event stream into named events. A subset of the format with
// one difference: an "event" field also ends the pending event, so the parser works on a line
// source that leaves out empty lines, as long as each event's "event" field comes before its
// "data" lines.
//
// The stream comes from the network, so what a pending event may hold is bounded: an event whose
// data grows past the parser's `maxEventLength()` poisons the parser, which then yields no event at all for
// the rest of the stream (a reply therefore ends without its "done" event and fails), and `overflowed()` says
// so.
class EventParser
{
public:
    struct Event
    {
        QString name; // "message" when the event had no "event" field
        QString data; // the data lines joined with line feeds, none at the end

        friend bool operator==(const Event &, const Event &) = default;
    };

    struct Field
    {
        QStringView name;
        QStringView value;

        friend bool operator==(const Field &, const Field &) = default;
    };

    // UTF-16 code units of data, line feeds between lines included, that one event may hold. Far
    // above any reply the server sends for a selection it accepts.
    static constexpr qsizetype defaultMaxEventLength = qsizetype(1) << 22;

    explicit EventParser(qsizetype maxEventLength = defaultMaxEventLength) : m_maxEventLength(maxEventLength)
    {
    }

    qsizetype maxEventLength() const { return m_maxEventLength; }

    // Takes one line without its line end; returns the event it completes, if any (zero or one).
    QList<Event> feed(QStringView line);

    // Ends the pending event: returns it when it has data lines, else nothing. Either way the name
    // and the data are reset. The reader calls it once at the end of the body.
    QList<Event> dispatch();

    // Field name before the first ":" and the value after it, less one leading space; a line
    // without ":" is all name with an empty value. The views point into `line`.
    static Field splitField(QStringView line);

    // The pending event: its name (from its last "event" field), how many data lines it has and
    // those lines joined with line feeds. The lines are kept joined, so an empty data line costs
    // one character and not a string of its own.
    const std::optional<QString> &name() const { return m_name; }
    qsizetype dataLineCount() const { return m_dataLines; }
    const QString &joinedData() const { return m_data; }

    // Whether the stream sent an event larger than `maxEventLength()`; from then on it yields nothing.
    bool overflowed() const { return m_overflowed; }

private:
    void appendData(QStringView value);

    qsizetype m_maxEventLength;
    std::optional<QString> m_name;
    QString m_data;
    qsizetype m_dataLines = 0;
    bool m_overflowed = false;
};
