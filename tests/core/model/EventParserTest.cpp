/*
 * Checks how lines of a text/event-stream body become events. The parser collects a name and data
 * lines across feed() calls, and a blank line, a new event field or an explicit dispatch() ends
 * the pending event. Table rows pin down the line rules, and the later tests look at the state
 * between calls and at the size bound. Once the bound is passed, the parser stays silent for the
 * rest of the stream.
 */
#include "TovrikCore/model/EventParser.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds the lines one by one and then flushes; each event is written as "<when> <name>=<data>",
// where <when> is the index of the line that completed it or "end" for the final flush.
std::vector<QString> run(const std::vector<QString> &lines)
{
    EventParser parser;
    std::vector<QString> seen;
    // A single line can complete at most one event, so each note adds no more than one entry.
    auto note = [&](const QString &when, const QList<EventParser::Event> &events) {
        EXPECT_LE(events.size(), 1);
        for (const EventParser::Event &event : events)
            seen.push_back(when + u' ' + event.name + u'=' + event.data);
    };
    for (size_t i = 0; i < lines.size(); ++i)
        note(QString::number(i), parser.feed(lines[i]));
    // The last event often has no blank line after it, and only this flush brings it out.
    note(QStringLiteral("end"), parser.dispatch());
    return seen;
}

struct StreamCase
{
    const char *name;
    std::vector<QString> lines;
    // Written in the notation of run(), so a row also fixes which line released each event.
    std::vector<QString> events;
};

using Rows::PrintTo;

class EventParserStream : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(EventParserStream, YieldsEventsWhereTheyEnd)
{
    EXPECT_EQ(run(GetParam().lines), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventParserStream,
    ::testing::Values(
        StreamCase{"eventFieldEndsThePendingEvent",
                   {"event: delta", R"(data: {"text":"Hel"})", "event: done", "data: {}"},
                   {R"(2 delta={"text":"Hel"})", "end done={}"}},
        StreamCase{"emptyLinesDispatch",
                   {"event: delta", "data: a", "", "event: done", "data: {}", ""},
                   {"2 delta=a", "5 done={}"}},
        StreamCase{"dataLinesJoinWithLineFeeds", {"data:x", "data: y"}, {"end message=x\ny"}},
        StreamCase{"dataWithoutColonIsAnEmptyLine", {"data"}, {"end message="}},
        StreamCase{"onlyOneLeadingSpaceGoes", {"data:  two"}, {"end message= two"}},
        StreamCase{
            "carriageReturnAloneIsEmpty", {"data: a", "\r", "data: b"}, {"1 message=a", "end message=b"}},
        StreamCase{"onlyTheLastCarriageReturnGoes", {"data: a\r\r"}, {"end message=a\r"}},
        StreamCase{"nameWithoutDataIsDropped", {"event: done", "", "data: x"}, {"end message=x"}},
        StreamCase{"eventWithoutColonNamesEmpty", {"event", "data: x"}, {"end =x"}},
        StreamCase{"commentChangesNothing", {"data: a", ": keep-alive", "data: b"}, {"end message=a\nb"}},
        StreamCase{"nameAfterDataNamesTheNextEvent", {"data: x", "event: delta", ""}, {"1 message=x"}},
        StreamCase{"otherFieldsAreIgnored", {"id: 7", "retry: 10", "data: x", "Data: y"}, {"end message=x"}},
        StreamCase{"fieldNamesAreCaseSensitive", {"Event: done", "data: x"}, {"end message=x"}},
        StreamCase{"valueKeepsLaterColons", {"data: a: b"}, {"end message=a: b"}},
        StreamCase{"nameTakenFromTheLastEventField", {"event: a", "event: b", "data: x"}, {"end b=x"}},
        StreamCase{"nothingAtAll", {}, {}}),
    RowName());

// The first colon splits the line, and one space after it is dropped; a tab is kept. Without a
// colon the whole line is the field name and the value is empty.
TEST(EventParser, SplitField)
{
    using Field = EventParser::Field;
    EXPECT_EQ(EventParser::splitField(u"data: x"), (Field{u"data", u"x"}));
    EXPECT_EQ(EventParser::splitField(u"data:"), (Field{u"data", u""}));
    EXPECT_EQ(EventParser::splitField(u"data"), (Field{u"data", u""}));
    EXPECT_EQ(EventParser::splitField(u":x"), (Field{u"", u"x"}));
    EXPECT_EQ(EventParser::splitField(u"a:\tb"), (Field{u"a", u"\tb"}));
}

TEST(EventParser, DispatchResetsNameAndData)
{
    EventParser parser;
    parser.feed(u"event: delta");
    parser.feed(u"data: a");
    // A data field without a value still adds a line, so the joined text gains a line feed and
    // becomes "a\n".
    parser.feed(u"data");
    EXPECT_EQ(parser.name(), QString("delta"));
    EXPECT_EQ(parser.dataLineCount(), 2);
    EXPECT_EQ(parser.joinedData(), QString("a\n"));

    EXPECT_EQ(parser.dispatch(), (QList<EventParser::Event>{{"delta", "a\n"}}));
    // The name returns to unset, not to empty, so the next event can fall back to the default
    // name.
    EXPECT_FALSE(parser.name());
    EXPECT_EQ(parser.dataLineCount(), 0);
    EXPECT_TRUE(parser.dispatch().isEmpty());
}

// The stream is untrusted: an event may not grow without bound, and once one has been too large
// nothing more comes out, so a reply cannot be assembled with a piece missing.
TEST(EventParser, OversizedEventPoisonsTheStream)
{
    EventParser parser(10);
    parser.feed(u"event: delta");
    parser.feed(u"data: 1234");
    parser.feed(u"data: 12345"); // 4 + line feed + 5
    EXPECT_FALSE(parser.overflowed());
    EXPECT_EQ(parser.joinedData(), QString("1234\n12345"));

    // The text stood at exactly 10, which is allowed. One more empty line adds a line feed, making
    // 11, and the collected text is discarded.
    parser.feed(u"data");
    EXPECT_TRUE(parser.overflowed());
    EXPECT_TRUE(parser.joinedData().isEmpty());
    // Neither a blank line nor a complete new event revives the parser.
    EXPECT_TRUE(parser.feed(u"").isEmpty());
    EXPECT_TRUE(parser.feed(u"event: done").isEmpty());
    EXPECT_TRUE(parser.feed(u"data: {}").isEmpty());
    EXPECT_TRUE(parser.dispatch().isEmpty());
}

TEST(EventParser, EmptyDataLinesCountAgainstTheBound)
{
    EventParser parser(3);
    // Four empty lines join into three line feeds, which just fits the bound of 3; the fifth makes
    // four. Counting only the data characters would let such lines pile up without limit.
    for (int i = 0; i < 4; ++i)
        parser.feed(u"data");
    EXPECT_FALSE(parser.overflowed());
    EXPECT_EQ(parser.dataLineCount(), 4);
    parser.feed(u"data");
    EXPECT_TRUE(parser.overflowed());
}

TEST(EventParser, DefaultBoundLetsLargeEventsThrough)
{
    EventParser parser;
    const QString largest(EventParser::defaultMaxEventLength, u'x');
    parser.feed(QStringLiteral("data: ") + largest);
    const QList<EventParser::Event> events = parser.dispatch();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().data, largest);

    // A second event of full size fits because dispatch() started the count again: the bound is
    // per event. The extra empty line then exceeds it by one.
    parser.feed(QStringLiteral("data: ") + largest);
    parser.feed(u"data");
    EXPECT_TRUE(parser.overflowed());
}

} // namespace
