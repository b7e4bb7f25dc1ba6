// The program's own latency on the main road, with a local server that answers after a model's
// shortest think time (kThinkTime: a real model never answers within a few milliseconds, and the
// program finishes the job's chip while its request is out), beside the desktop's own floor
// measured in the same run and session:
// - the way in: from the second Shift release to the rewrite request arriving at the server;
// - the way back: from the server's "done" to the text in the field;
// - each stage of both, from the program's stage marks (debug lines "stage <name> at <seconds>");
// - after the job, off both ways: the user's clipboard handed to the clipboard keeper (the
//   program's main-thread part, and until the keeper holds it);
// - the floor: a bare accessibility snapshot of the same focused field (find the application, its
//   active window and focused element, read the selection, its text and its rectangle) and a bare
//   copy round of the same text (copy key through XTest -> the clipboard's new owner is announced
//   -> its text read);
// - the program's start: from exec to the key tap running and to the tray icon registered with a
//   StatusNotifierWatcher (the tests' own panel).
// For a Qt field and a GTK field. The 0.4 s quiet-keys wait (the program holds the write until no
// key has gone down for that long; Shift changes are no key downs) is measured apart, with a key
// typed right after the gesture. Run inside a desktop session:
//   scripts/with-desktop-session.sh --wm build/bench/mainroad_latency [runs per field]
// Every time here and in the program's marks is CLOCK_MONOTONIC, so they compare directly.
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"
#include "tests/desktop/mainroad/MainRoad.h"
#include "tests/desktop/shell/Panel.h"
#include "tests/support/SampleTexts.h"

#include "Tovrik/desktop/x11/GLibHandles.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atspi/atspi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

double monotonic()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const QByteArray kToken = "bench-token-0123456789abcdef";
using SampleTexts::kCorrected;
using SampleTexts::kMisspelt;

constexpr int kThinkTime = 50; // milliseconds

// Answers every rewrite with the correction after kThinkTime, and notes when each request arrived
// and when its "done" went out. It runs on a thread of its own: on the bench's main thread a
// request would be stamped only once the bench came back from whatever it was doing.
class ThinkingServer : public QObject
{
public:
    std::atomic<double> requestArrived = 0;
    std::atomic<double> doneSent = 0;

    ThinkingServer() { m_thread.start(); }
    ~ThinkingServer() override
    {
        QMetaObject::invokeMethod(
            this, [this] { m_server.close(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool listen()
    {
        moveToThread(&m_thread);
        bool listening = false;
        QMetaObject::invokeMethod(
            this, [this, &listening] { listening = listenHere(); }, Qt::BlockingQueuedConnection);
        return listening;
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }

private:
    QThread m_thread;
    QTcpServer m_server{this};
    quint16 m_port = 0;

    bool listenHere()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto *buffer = new QByteArray;
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, socket,
                        [this, socket, buffer] { onRead(socket, *buffer); });
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        m_port = m_server.serverPort();
        return true;
    }

    // Connections are kept open between requests, as the program's own server keeps them (its
    // stream is chunked): the program's warm-up connects ahead of the request.
    void onRead(QTcpSocket *socket, QByteArray &buffer)
    {
        if (buffer.isEmpty() && socket->bytesAvailable() && socket->peek(20).startsWith("POST /v1/rewrite"))
            requestArrived = monotonic();
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer.left(headerEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < headerEnd + 4 + length)
                return;
            const QByteArray head = buffer.left(headerEnd);
            buffer.remove(0, headerEnd + 4 + length);
            if (head.startsWith("POST /v1/rewrite")) {
                QTimer::singleShot(kThinkTime, Qt::PreciseTimer, socket, [this, socket] { answer(socket); });
            } else if (head.startsWith("HEAD")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            } else {
                socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
            }
        }
    }

    void answer(QTcpSocket *socket)
    {
        const auto chunk = [](const QByteArray &data) {
            return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
        };
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n");
        socket->write(chunk("event: delta\ndata: {\"text\":\"" + kCorrected.toUtf8() + "\"}\n\n"));
        socket->write(chunk("event: done\ndata: {\"inputTokens\":4,\"outputTokens\":4}\n\n"));
        socket->write("0\r\n\r\n");
        socket->flush();
        doneSent = monotonic();
    }
};

// Figures in seconds, summarised as median and 95th percentile (the nearest rank).
struct Series
{
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double rank(double fraction) const
    {
        if (values.empty())
            return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t at = size_t(std::ceil(fraction * double(sorted.size()))) - 1;
        return sorted[std::min(at, sorted.size() - 1)];
    }
    double median() const { return rank(0.5); }
    double p95() const { return rank(0.95); }
};

// Stage durations in the order the stages first came, each from the mark before it.
struct Stages
{
    std::vector<QString> order;
    std::map<QString, Series> times;
    void add(const QString &name, double seconds)
    {
        if (!times.count(name))
            order.push_back(name);
        times[name].add(seconds);
    }
};

struct Mark
{
    QString name;
    double at = 0;
};

// The stage marks the program logged from character `from` on.
std::vector<Mark> marksSince(const QString &log, qsizetype from)
{
    static const QRegularExpression line(QStringLiteral("stage (.+) at (\\d+\\.\\d+)"));
    std::vector<Mark> marks;
    for (auto it = line.globalMatch(log.mid(from)); it.hasNext();) {
        const auto match = it.next();
        marks.push_back({match.captured(1), match.captured(2).toDouble()});
    }
    return marks;
}

// Adds the stages between `start` and `end` (times of the benchmark), each timed from the mark
// before it (the first from `start`), and the rest up to `end` as the stage `last`.
void addStages(Stages &stages, const std::vector<Mark> &marks, double start, double end, const QString &last)
{
    double previous = start;
    for (const Mark &mark : marks) {
        if (mark.at < start || mark.at > end)
            continue;
        stages.add(mark.name, mark.at - previous);
        previous = mark.at;
    }
    stages.add(last, end - previous);
}

void printLine(const QString &what, const Series &series)
{
    if (series.values.empty())
        return;
    std::printf("  %-50s median %7.2f ms   p95 %7.2f ms\n", qPrintable(what), series.median() * 1000,
                series.p95() * 1000);
}

void printStages(const Stages &stages)
{
    for (const QString &name : stages.order)
        printLine(QStringLiteral("    ") + name, stages.times.at(name));
}

// --- The floor ---------------------------------------------------------------------------------

// The selection of a field, its text and its rectangle; false when it has no selection.
bool readSelection(AtspiAccessible *field)
{
    const GRef<AtspiText> text(atspi_accessible_get_text_iface(field));
    if (!text)
        return false;
    GErrorSlot error;
    const GFreed<AtspiRange> range(atspi_text_get_selection(text.get(), 0, error.out()));
    if (!range)
        return false;
    const GText read(atspi_text_get_text(text.get(), range->start_offset, range->end_offset, error.out()));
    const GFreed<AtspiRect> extents(atspi_text_get_range_extents(
        text.get(), range->start_offset, range->end_offset, ATSPI_COORD_TYPE_SCREEN, error.out()));
    return true;
}

// The first focused element below `node`, depth first (Qt offers no collection to ask at once).
GRef<AtspiAccessible> focusedBelow(AtspiAccessible *node, int depth)
{
    GErrorSlot error;
    const int count = depth > 40 ? 0 : atspi_accessible_get_child_count(node, error.out());
    for (int i = 0; i < count; ++i) {
        GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, error.out()));
        if (!child)
            continue;
        const GRef<AtspiStateSet> states(atspi_accessible_get_state_set(child.get()));
        if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return child;
        if (GRef<AtspiAccessible> found = focusedBelow(child.get(), depth + 1))
            return found;
    }
    return {};
}

// A bare accessibility snapshot of the focused field of process `pid`, as a screen reader would take
// it: the application by its process, its active window, the focused element in it (asked in one
// call where the toolkit offers it), then the selection, its text and its rectangle, with libatspi's
// own caches as a screen reader has them. False when no field was found.
bool bareSnapshot(qint64 pid)
{
    const GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    GErrorSlot error;
    const int applications = atspi_accessible_get_child_count(desktop.get(), error.out());
    for (int i = 0; i < applications; ++i) {
        const GRef<AtspiAccessible> application(
            atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
        if (!application || atspi_accessible_get_process_id(application.get(), error.out()) != guint(pid))
            continue;
        const int windows = atspi_accessible_get_child_count(application.get(), error.out());
        for (int j = 0; j < windows; ++j) {
            const GRef<AtspiAccessible> window(
                atspi_accessible_get_child_at_index(application.get(), j, error.out()));
            if (!window)
                continue;
            const GRef<AtspiStateSet> states(atspi_accessible_get_state_set(window.get()));
            if (!states || !atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE))
                continue;
            const GRef<AtspiCollection> collection(atspi_accessible_get_collection_iface(window.get()));
            if (!collection) {
                const GRef<AtspiAccessible> field = focusedBelow(window.get(), 0);
                return field && readSelection(field.get());
            }
            AtspiStateType focused[] = {ATSPI_STATE_FOCUSED};
            const GArrayPtr stateArray(g_array_new(FALSE, FALSE, sizeof(AtspiStateType)));
            g_array_append_vals(stateArray.get(), focused, 1);
            const GRef<AtspiStateSet> wanted(atspi_state_set_new(stateArray.get()));
            const GRef<AtspiMatchRule> rule(atspi_match_rule_new(
                wanted.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
                ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
            const GRefArray<AtspiAccessible> matches(atspi_collection_get_matches(
                collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 4, TRUE, error.out()));
            AtspiAccessible *field = nullptr;
            for (guint k = 0; k < matches.size(); ++k) {
                AtspiAccessible *match = matches.at(k);
                if (match && match != window.get())
                    field = match;
            }
            return field && readSelection(field);
        }
    }
    return false;
}

// A bare copy round: the copy key through XTest, the clipboard's new owner announced to this
// process (XFixes), its text read. The time, or a negative number when no copy came.
double bareCopy(XTestKeys &keys, const QString &expected)
{
    constexpr unsigned kControl = 37, kC = 54;
    QClipboard *clipboard = QGuiApplication::clipboard();
    QEventLoop loop;
    const auto changed = QObject::connect(clipboard, &QClipboard::changed, &loop, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    const double start = monotonic();
    keys.key(kControl, true);
    keys.key(kC, true);
    keys.key(kC, false);
    keys.key(kControl, false);
    loop.exec();
    const QString text = clipboard->text(QClipboard::Clipboard);
    const double end = monotonic();
    QObject::disconnect(changed);
    return text == expected ? end - start : -1;
}

struct Floor
{
    Series snapshot, copy;
};

void measureFloor(Floor &floor, TargetWindow &target, XTestKeys &keys, int runs)
{
    for (int run = 0; run < runs; ++run) {
        target.setText(QStringLiteral("line"), kMisspelt);
        target.select(QStringLiteral("line"), 0, int(kMisspelt.size()));
        Hands::pause(0.05);
        const double start = monotonic();
        if (bareSnapshot(target.pid()))
            floor.snapshot.add(monotonic() - start);
        const double copied = bareCopy(keys, kMisspelt);
        if (copied >= 0)
            floor.copy.add(copied);
    }
}

// --- The program -------------------------------------------------------------------------------

struct Road
{
    Series releaseToRequest, doneToField, keyToField;
    Stages in, back;
    // The user's clipboard handed to the keeper after the job: the program's own part (the main
    // thread's), and until the keeper holds it.
    Series handOff, handOffToHeld;
};

// The time of the first mark named `name`, 0 when there is none.
double markAt(const std::vector<Mark> &marks, const char *name)
{
    for (const Mark &mark : marks)
        if (mark.name == QLatin1String(name))
            return mark.at;
    return 0;
}

void measureRoad(Road &road, MainRoad &program, TargetWindow &target, ThinkingServer &server, XTestKeys &keys,
                 int runs)
{
    // Odd runs type a key (F5, which a line field ignores) right after the gesture: the write then
    // waits for 0.4 s of quiet from that key down.
    constexpr unsigned kF5 = 71;
    for (int run = 0; run < 2 * runs; ++run) {
        const bool typing = run % 2 == 1;
        target.setText(QStringLiteral("line"), kMisspelt);
        target.select(QStringLiteral("line"), 0, int(kMisspelt.size()));
        server.requestArrived = server.doneSent = 0;
        Hands::pause(0.3);
        const qsizetype logFrom = program.programLog().size();

        Hands::doubleTap(keys, Hands::rightShift);
        const double secondRelease = monotonic();
        double keyDown = 0;
        if (typing) {
            keys.key(kF5, true);
            keyDown = monotonic();
            keys.key(kF5, false);
        }

        // The target is not looked at before the server's "done": each look is one line over a pipe
        // that the target answers on its main thread, and looks during the way in would hold up the
        // target's own copy.
        waitUntil([&] { return server.doneSent != 0; }, 15000);
        // The target notes when its field last changed: the text landed then, however late it
        // is read here.
        double fieldChanged = 0;
        const bool landed = waitUntil(
            [&] {
                const TargetWindow::Field field = target.field(QStringLiteral("line"));
                if (field.text != kCorrected)
                    return false;
                fieldChanged = field.changedAt > 0 ? field.changedAt : monotonic();
                return true;
            },
            15000);
        if (!landed || server.requestArrived == 0 || server.doneSent == 0) {
            std::fprintf(stderr, "run %d did not complete\n", run + 1);
            continue;
        }
        // The last marks (the put-back) may come after the field changed.
        program.waitForLog(QStringLiteral("stage put back"), logFrom, 2000);
        if (typing) {
            road.keyToField.add(fieldChanged - keyDown);
            continue;
        }
        // Shortly after the job the keeper takes the user's clipboard over, off the job's way.
        program.waitForLog(QStringLiteral("stage clipboard held by the keeper"), logFrom, 3000);
        const std::vector<Mark> marks = marksSince(program.programLog(), logFrom);
        const double handOffStart = markAt(marks, "keeper hand-off");
        const double handed = markAt(marks, "clipboard handed to the keeper");
        const double held = markAt(marks, "clipboard held by the keeper");
        if (handOffStart > 0 && handed >= handOffStart && held >= handed) {
            road.handOff.add(handed - handOffStart);
            road.handOffToHeld.add(held - handOffStart);
        }
        road.releaseToRequest.add(server.requestArrived - secondRelease);
        road.doneToField.add(fieldChanged - server.doneSent);
        addStages(road.in, marks, secondRelease, server.requestArrived,
                  QStringLiteral("(the request reaches the server)"));
        addStages(road.back, marks, server.doneSent, fieldChanged,
                  QStringLiteral("(the text lands in the field)"));
        Hands::pause(1.0); // the chip hides
    }
}

void printToolkit(const char *name, const Floor &floor, const Road &road)
{
    const double floorIn = floor.snapshot.median() + floor.copy.median();
    std::printf("\n== %s line field, a 20-character selection ==\n", name);
    std::printf(" the desktop's floor (same field, same session):\n");
    printLine(QStringLiteral("bare focus snapshot"), floor.snapshot);
    printLine(QStringLiteral("bare copy round (key -> owner change -> text)"), floor.copy);
    std::printf("  %-50s        %7.2f ms\n", "floor of the way in (sum of the medians)", floorIn * 1000);
    std::printf(" the program:\n");
    printLine(QStringLiteral("second Shift release -> request at the server"), road.releaseToRequest);
    printStages(road.in);
    printLine(QStringLiteral("server's done -> text in the field"), road.doneToField);
    printStages(road.back);
    printLine(QStringLiteral("a key down after the gesture -> text in the field"), road.keyToField);
    std::printf("  (the last holds the 0.4 s quiet-keys wait; Shift presses are no key downs)\n");
    std::printf(" after the job, off its way (the keeper takes the user's clipboard over):\n");
    printLine(QStringLiteral("hand-off on the program's main thread"), road.handOff);
    printLine(QStringLiteral("hand-off -> the keeper holds the clipboard"), road.handOffToHeld);
    if (floorIn > 0 && !road.releaseToRequest.values.empty()) {
        std::printf(" program / floor, way in: median %.2fx   p95 %.2fx\n",
                    road.releaseToRequest.median() / floorIn, road.releaseToRequest.p95() / floorIn);
        const auto stage = [&](const char *stageName) {
            const auto it = road.in.times.find(QString::fromLatin1(stageName));
            return it == road.in.times.end() ? 0.0 : it->second.median();
        };
        if (floor.snapshot.median() > 0)
            std::printf(" program / floor, the gesture's focus snapshot: %.2fx\n",
                        stage("focus snapshot") / floor.snapshot.median());
        if (floor.copy.median() > 0)
            std::printf(" program / floor, copy key -> copy arrived: %.2fx\n",
                        stage("copy arrived") / floor.copy.median());
    }
}

// Starts the program `times` times; exec -> key tap running (its mark) and exec -> tray icon
// registered with the panel.
void measureStart(MainRoad &program, Panel &panel, int times, Series &toKeyTap, Series &toTray)
{
    for (int i = 0; i < times; ++i) {
        const QString before = panel.item();
        program.stopProgram();
        const double exec = monotonic();
        if (!program.restartProgram())
            continue;
        const std::vector<Mark> marks = marksSince(program.programLog(), 0);
        for (const Mark &mark : marks)
            if (mark.name == QLatin1String("key tap running"))
                toKeyTap.add(mark.at - exec);
        if (waitUntil([&] { return !panel.item().isEmpty() && panel.item() != before; }, 20000))
            toTray.add(monotonic() - exec);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    atspi_init();
    ThinkingServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    Panel panel;
    if (!panel.ok())
        std::fprintf(stderr, "no panel of our own: the tray is not measured\n");
    // The program's stage marks, to split the road stage by stage.
    qputenv("QT_LOGGING_RULES", "app.tovrik.*=true");
    QString error;
    MainRoad::Options options;
    options.externalServer = server.url();
    options.externalToken = kToken;
    const double exec = monotonic();
    auto program = MainRoad::start(options, &error);
    if (!program) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Series toKeyTap, toTray;
    for (const Mark &mark : marksSince(program->programLog(), 0))
        if (mark.name == QLatin1String("key tap running"))
            toKeyTap.add(mark.at - exec);
    if (panel.ok() && panel.waitForItem(20000))
        toTray.add(monotonic() - exec);
    if (panel.ok())
        measureStart(*program, panel, 4, toKeyTap, toTray);

    XTestKeys keys;
    struct Case
    {
        const char *name;
        TargetWindow::Toolkit toolkit;
    };
    bool complete = true;
    for (const Case &c : {Case{"Qt", TargetWindow::Toolkit::Qt}, Case{"GTK", TargetWindow::Toolkit::Gtk}}) {
        auto target = TargetWindow::launch(c.toolkit, &error);
        if (!target) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        target->activate();
        target->focus(QStringLiteral("line"));
        Floor floor;
        Road road;
        // The floor before and after the program's runs, so a load that comes and goes weighs on both.
        measureFloor(floor, *target, keys, runs / 2 + 1);
        measureRoad(road, *program, *target, server, keys, runs);
        measureFloor(floor, *target, keys, runs / 2 + 1);
        printToolkit(c.name, floor, road);
        complete = complete && !road.releaseToRequest.values.empty();
    }
    std::printf("\n== the program's start ==\n");
    printLine(QStringLiteral("exec -> key tap running"), toKeyTap);
    printLine(QStringLiteral("exec -> tray icon registered with the panel"), toTray);
    return complete ? 0 : 1;
}
