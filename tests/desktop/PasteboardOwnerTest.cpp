// The program's clipboard as other programs meet it: every format read back the way X programs read
// (large ones in pieces), answered while the program's own thread is busy elsewhere, stamped later
// than the copy before it, and given up to a newer copy.
#include "DesktopWait.h"

#include "Tovrik/desktop/x11/QtPasteboard.h"
#include "Tovrik/desktop/x11/SelectionReader.h"
#include "Tovrik/textaccess/PasteItem.h"
#include "TovrikCore/runtime/Clock.h"

#include <QByteArray>
#include <QMimeData>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include <poll.h>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Steady = std::chrono::steady_clock;

// A ceiling for a broken run, never a measure of speed.
constexpr std::chrono::seconds answerCeiling{15};

// Another program on the desktop, on an X connection of its own: reads the clipboard as X programs
// do (including reads in pieces) and can take the clipboard itself. It never runs Qt's event loop,
// so whatever it is answered, the program's main thread had no part in.
class OtherProgram
{
public:
    OtherProgram() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(m_display, m_window, PropertyChangeMask);
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_property = XInternAtom(m_display, "_READ_HERE", False);
    }
    ~OtherProgram()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool connected() const { return m_display; }

    struct Answer
    {
        QByteArray type;
        int bits = 0;
        QByteArray bytes;        // 8-bit answers
        std::vector<long> items; // 32-bit answers
        bool inPieces = false;
    };

    std::optional<Answer> read(const char *target) { return convert(atom(target)); }

    std::vector<QByteArray> targets()
    {
        std::vector<QByteArray> names;
        if (const auto answer = read("TARGETS")) {
            for (long item : answer->items)
                names.push_back(name(Atom(item)));
        }
        return names;
    }

    // Asks for several targets at once; each pair comes back with its property, or None when refused.
    std::vector<std::pair<QByteArray, std::optional<Answer>>>
    readMany(const std::vector<const char *> &targets)
    {
        std::vector<Atom> pairs;
        for (const char *target : targets) {
            pairs.push_back(atom(target));
            pairs.push_back(atom((QByteArray("_READ_") + target).constData()));
        }
        const Atom list = atom("_READ_LIST");
        XChangeProperty(m_display, m_window, list, atom("ATOM_PAIR"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(pairs.data()), int(pairs.size()));
        std::vector<std::pair<QByteArray, std::optional<Answer>>> answers;
        if (!convert(atom("MULTIPLE"), list))
            return answers;
        const auto answered = take(list);
        if (!answered)
            return answers;
        for (size_t i = 0; i + 1 < answered->items.size(); i += 2) {
            const Atom property = Atom(answered->items[i + 1]);
            answers.emplace_back(name(Atom(answered->items[i])),
                                 property == None ? std::nullopt : take(property));
        }
        return answers;
    }

    // The server's time now, read from a change of a property of our own.
    Time serverTime()
    {
        const Atom stamp = atom("_NOW");
        XChangeProperty(m_display, m_window, stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        if (!waitFor(event, [&](const XEvent &e) {
                return e.type == PropertyNotify && e.xproperty.window == m_window &&
                       e.xproperty.atom == stamp;
            }))
            return CurrentTime;
        return event.xproperty.time;
    }

    // Copies, as far as the server is concerned: takes the clipboard stamped with `time`.
    bool copyAt(Time time)
    {
        XSetSelectionOwner(m_display, m_clipboard, m_window, time);
        return XGetSelectionOwner(m_display, m_clipboard) == m_window;
    }

    Window clipboardOwner() { return XGetSelectionOwner(m_display, m_clipboard); }

    // Answers, late, the reads that came while this program held the clipboard without answering:
    // every target gets `text`, the list of formats gets UTF8_STRING. How many it answered.
    int answerWaitingReads(const QByteArray &text)
    {
        XSync(m_display, False);
        int answered = 0;
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent &request = event.xselectionrequest;
            if (request.target == atom("TARGETS")) {
                const Atom offered = atom("UTF8_STRING");
                XChangeProperty(m_display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(&offered), 1);
            } else {
                XChangeProperty(m_display, request.requestor, request.property, atom("UTF8_STRING"), 8,
                                PropModeReplace, reinterpret_cast<const unsigned char *>(text.constData()),
                                int(text.size()));
            }
            XEvent notify{};
            notify.xselection.type = SelectionNotify;
            notify.xselection.requestor = request.requestor;
            notify.xselection.selection = request.selection;
            notify.xselection.target = request.target;
            notify.xselection.property = request.property;
            notify.xselection.time = request.time;
            XSendEvent(m_display, request.requestor, False, 0, &notify);
            ++answered;
        }
        XFlush(m_display);
        return answered;
    }

private:
    Atom atom(const char *name) { return XInternAtom(m_display, name, False); }
    QByteArray name(Atom atom)
    {
        char *text = XGetAtomName(m_display, atom);
        const QByteArray result(text ? text : "");
        XFree(text);
        return result;
    }

    template<typename Match> bool waitFor(XEvent &event, Match match)
    {
        const auto deadline = Steady::now() + answerCeiling;
        for (;;) {
            while (XPending(m_display)) {
                XNextEvent(m_display, &event);
                if (match(event))
                    return true;
            }
            if (Steady::now() > deadline)
                return false;
            pollfd ready{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&ready, 1, 100);
        }
    }

    std::optional<Answer> convert(Atom target, Atom property = None)
    {
        if (property == None)
            property = m_property;
        XConvertSelection(m_display, m_clipboard, target, property, m_window, CurrentTime);
        XEvent event;
        if (!waitFor(event, [&](const XEvent &e) {
                return e.type == SelectionNotify && e.xselection.requestor == m_window &&
                       e.xselection.target == target;
            }))
            return std::nullopt;
        if (event.xselection.property == None)
            return std::nullopt;
        if (target == atom("MULTIPLE"))
            return Answer{};
        return take(event.xselection.property);
    }

    // Reads and deletes a property; an INCR answer is followed piece by piece.
    std::optional<Answer> take(Atom property)
    {
        auto once = [&]() -> std::optional<Answer> {
            Atom type = None;
            int bits = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(m_display, m_window, property, 0, 1 << 24, True, AnyPropertyType, &type,
                                   &bits, &count, &remaining, &data) != Success)
                return std::nullopt;
            Answer answer{name(type), bits, {}, {}, false};
            if (bits == 32)
                answer.items.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
            else if (data)
                answer.bytes = QByteArray(reinterpret_cast<const char *>(data), int(count * (bits / 8)));
            XFree(data);
            return answer;
        };
        auto first = once();
        if (!first || first->type != "INCR")
            return first;
        Answer whole{{}, 8, {}, {}, true};
        for (;;) {
            XEvent event;
            if (!waitFor(event, [&](const XEvent &e) {
                    return e.type == PropertyNotify && e.xproperty.window == m_window &&
                           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                }))
                return std::nullopt;
            const auto piece = once();
            if (!piece)
                return std::nullopt;
            if (piece->bytes.isEmpty())
                return whole;
            whole.type = piece->type;
            whole.bytes += piece->bytes;
        }
    }

    Display *m_display;
    Window m_window = None;
    Atom m_clipboard = None;
    Atom m_property = None;
};

class PasteboardOwnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(other.connected());
    }

    QtPasteboard pasteboard;
    OtherProgram other;
};

TEST_F(PasteboardOwnerTest, EveryFormatIsReadBackWhileTheProgramsThreadIsBusy)
{
    // A user's clipboard as it is saved and put back: text, a private format and an image too large
    // for one property. The reads below all happen while this thread does nothing else, as when the
    // program waits on an accessibility call.
    QByteArray image(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : image)
        byte = char(generator.bounded(256));
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), QStringLiteral("Grüße, naïve café").toUtf8());
    data->setData(QStringLiteral("application/x-tovrik-private"), QByteArray("\x01\x00\x02private", 10));
    data->setData(QStringLiteral("image/png"), image);
    pasteboard.setContents(data);
    ASSERT_TRUE(pasteboard.ownsContents());

    const auto targets = other.targets();
    for (const char *expected : {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "text/plain", "STRING",
                                 "TEXT", "application/x-tovrik-private", "image/png"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), QByteArray(expected)), targets.end()) << expected;
    EXPECT_EQ(std::find(targets.begin(), targets.end(), QByteArray("application/x-qt-image")), targets.end());

    struct Row
    {
        const char *target;
        const char *type;
        QByteArray bytes;
    };
    const std::vector<Row> rows{
        {"UTF8_STRING", "UTF8_STRING", QStringLiteral("Grüße, naïve café").toUtf8()},
        {"text/plain", "text/plain", QStringLiteral("Grüße, naïve café").toUtf8()},
        {"STRING", "STRING", QStringLiteral("Grüße, naïve café").toLatin1()},
        {"TEXT", "UTF8_STRING", QStringLiteral("Grüße, naïve café").toUtf8()},
        {"application/x-tovrik-private", "application/x-tovrik-private",
         QByteArray("\x01\x00\x02private", 10)},
    };
    for (const Row &row : rows) {
        const auto answer = other.read(row.target);
        ASSERT_TRUE(answer) << row.target;
        EXPECT_EQ(answer->type, QByteArray(row.type)) << row.target;
        EXPECT_EQ(answer->bytes, row.bytes) << row.target;
        EXPECT_FALSE(answer->inPieces) << row.target;
    }
    const auto png = other.read("image/png");
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->inPieces);
    EXPECT_EQ(png->type, QByteArray("image/png"));
    EXPECT_TRUE(png->bytes == image) << "read " << png->bytes.size() << " of " << image.size() << " bytes";

    EXPECT_FALSE(other.read("text/html")) << "a format that is not there is refused";

    // Several at once, as some programs ask: the missing one is marked, the others answered.
    const auto many = other.readMany({"UTF8_STRING", "text/html", "application/x-tovrik-private"});
    ASSERT_EQ(many.size(), 3u);
    ASSERT_TRUE(many[0].second);
    EXPECT_EQ(many[0].second->bytes, QStringLiteral("Grüße, naïve café").toUtf8());
    EXPECT_FALSE(many[1].second);
    ASSERT_TRUE(many[2].second);
    EXPECT_EQ(many[2].second->bytes, QByteArray("\x01\x00\x02private", 10));
}

TEST_F(PasteboardOwnerTest, AWriteRightAfterACopyIsStampedLaterThanTheCopy)
{
    // Qt programs take a change stamped with their own copy's time for none and paste stale text;
    // the server itself refuses an earlier time. A write made within the very millisecond of the copy
    // shows whether the stamp waits for a later time.
    for (int round = 0; round < 25; ++round) {
        const Time copiedAt = other.serverTime();
        ASSERT_NE(copiedAt, Time(CurrentTime));
        ASSERT_TRUE(other.copyAt(copiedAt));
        auto *data = new QMimeData;
        data->setText(QStringLiteral("the user's own text"));
        pasteboard.setContents(data);
        ASSERT_TRUE(pasteboard.ownsContents()) << "round " << round;
        ASSERT_NE(other.clipboardOwner(), Window(None));
        const auto stamp = other.read("TIMESTAMP");
        ASSERT_TRUE(stamp) << "round " << round;
        ASSERT_EQ(stamp->items.size(), 1u);
        EXPECT_GT(qint32(quint32(stamp->items[0]) - quint32(copiedAt)), 0)
            << "round " << round << ": stamped " << stamp->items[0] << ", copied at " << copiedAt;
    }
}

TEST_F(PasteboardOwnerTest, ANewerCopyEndsTheProgramsOwnership)
{
    auto *data = new QMimeData;
    data->setText(QStringLiteral("ours"));
    pasteboard.setContents(data);
    ASSERT_TRUE(pasteboard.ownsContents());
    ASSERT_TRUE(other.copyAt(other.serverTime()));
    EXPECT_TRUE(waitUntil([&] { return !pasteboard.ownsContents(); }));
}

TEST_F(PasteboardOwnerTest, OnlyATextReadOfThePasteItemCountsAsARead)
{
    const Clock &clock = Clock::system();
    auto reads = std::make_shared<PasteReads>();
    pasteboard.setContents(
        new PasteItem(QStringLiteral("pasted result"), clock, clock.continuous(), true, reads));
    ASSERT_TRUE(pasteboard.ownsContents());
    ASSERT_TRUE(other.read("TARGETS"));
    const auto hint = other.read("x-kde-passwordManagerHint");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->bytes, QByteArray("secret"));
    const auto text = other.read("UTF8_STRING");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->bytes, QByteArray("pasted result"));
    // The read is told on the program's own thread, once its event loop runs.
    EXPECT_TRUE(waitUntil([&] { return reads->reads == 1; })) << reads->reads << " reads";
    EXPECT_TRUE(reads->lastReadAt.has_value());
    // Reading the program's own contents is not another program's read.
    ASSERT_NE(pasteboard.contents(), nullptr);
    EXPECT_TRUE(pasteboard.contents()->formats().contains(QStringLiteral("text/plain")));
    EXPECT_EQ(reads->reads, 1);
}

// The copy's quick read asks for several targets at once and takes only whole answers: a refused
// target and one sent in pieces come back unread, and the piecewise transfer left behind does not
// spill into the next read. The owner here is the program's own clipboard thread, so this thread can
// wait for the answers.
TEST_F(PasteboardOwnerTest, AQuickReadTakesWholeAnswersOnlyAndLeavesNothingBehind)
{
    auto reader = SelectionReader::open();
    ASSERT_TRUE(reader);
    QByteArray image(3 * 1024 * 1024 + 17, '\x5a');
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), QStringLiteral("Grüße 🎉").toUtf8());
    data->setData(QStringLiteral("application/x-tovrik-private"), QByteArray("private"));
    data->setData(QStringLiteral("image/png"), image);
    pasteboard.setContents(data);
    ASSERT_TRUE(pasteboard.ownsContents());
    EXPECT_FALSE(pasteboard.quickText()) << "the program's own contents are not read over X";

    // The piecewise answer comes first: its property is the one the next reads use first.
    const auto answers = reader->read({"image/png", "TARGETS", "UTF8_STRING", "text/html"}, 15000);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_FALSE(answers[0]) << "an answer in pieces";
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ(answers[1]->type, QByteArray("ATOM"));
    for (const char *expected : {"UTF8_STRING", "application/x-tovrik-private", "image/png"})
        EXPECT_TRUE(answers[1]->names.contains(QByteArray(expected))) << expected;
    ASSERT_TRUE(answers[2]);
    EXPECT_EQ(answers[2]->type, QByteArray("UTF8_STRING"));
    EXPECT_EQ(answers[2]->bytes, QStringLiteral("Grüße 🎉").toUtf8());
    EXPECT_FALSE(answers[3]) << "a format that is not there";

    for (int round = 0; round < 3; ++round) {
        const auto again = reader->read({"application/x-tovrik-private", "UTF8_STRING"}, 15000);
        ASSERT_TRUE(again[0] && again[1]) << "round " << round;
        EXPECT_EQ(again[0]->bytes, QByteArray("private")) << "round " << round;
        EXPECT_EQ(again[1]->bytes, QStringLiteral("Grüße 🎉").toUtf8()) << "round " << round;
    }
}

// An owner that does not answer in time costs the read its time-out and leaves every target unread;
// its answers, when they come after all, are not taken for the next owner's.
TEST_F(PasteboardOwnerTest, AQuickReadOfAnOwnerThatAnswersTooLateEndsUnread)
{
    auto reader = SelectionReader::open();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(other.copyAt(other.serverTime()));
    const auto unanswered = reader->read({"TARGETS", "UTF8_STRING"}, 300);
    ASSERT_EQ(unanswered.size(), 2u);
    EXPECT_FALSE(unanswered[0]);
    EXPECT_FALSE(unanswered[1]);
    EXPECT_EQ(other.answerWaitingReads("stale"), 2);
    // The same program copies again and stays silent: the late answers to the last read are not
    // this read's.
    ASSERT_TRUE(other.copyAt(other.serverTime()));
    const auto silent = reader->read({"TARGETS", "UTF8_STRING"}, 300);
    EXPECT_FALSE(silent[0]);
    EXPECT_FALSE(silent[1]) << "took " << (silent[1] ? silent[1]->bytes.constData() : "");

    auto *data = new QMimeData;
    data->setText(QStringLiteral("next"));
    pasteboard.setContents(data);
    ASSERT_TRUE(pasteboard.ownsContents());
    const auto answered = reader->read({"TARGETS", "UTF8_STRING"}, 15000);
    ASSERT_TRUE(answered[1]);
    EXPECT_EQ(answered[1]->bytes, QByteArray("next"));
}

} // namespace
