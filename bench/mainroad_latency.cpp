// The program's own latency on the main road, with a local server that answers at once: from the
// second Shift release to the rewrite request arriving at the server, and from the server's "done"
// to the text in the field. The 0.4 s quiet-keys wait (the program holds the write until no key
// has gone down for that long; Shift changes are no key downs) is measured apart, with a key typed
// right after the gesture. Run inside a desktop session:
//   scripts/with-desktop-session.sh --wm build/bench/mainroad_latency [runs]
// Both ends read CLOCK_MONOTONIC, so the server's times and the key times compare directly.
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"
#include "tests/desktop/mainroad/MainRoad.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double monotonic()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const QByteArray kToken = "bench-token-0123456789abcdef";
const QString kMisspelt = QStringLiteral("I recieve teh letter");
const QString kCorrected = QStringLiteral("I receive the letter");

// Answers every rewrite at once with the correction, and notes when each request arrived and when
// its "done" went out.
class InstantServer : public QObject
{
public:
    double requestArrived = 0;
    double doneSent = 0;

    bool listen()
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
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;

    void onRead(QTcpSocket *socket, QByteArray &buffer)
    {
        if (buffer.isEmpty() && socket->bytesAvailable() && socket->peek(20).startsWith("POST /v1/rewrite"))
            requestArrived = monotonic();
        buffer += socket->readAll();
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
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                          "Connection: close\r\n\r\n");
            socket->write("event: delta\ndata: {\"text\":\"" + kCorrected.toUtf8() + "\"}\n\n");
            socket->write("event: done\ndata: {\"inputTokens\":4,\"outputTokens\":4}\n\n");
            socket->flush();
            doneSent = monotonic();
            socket->disconnectFromHost();
        } else if (head.startsWith("HEAD")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        } else {
            socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
        }
    }
};

struct Figures
{
    std::vector<double> releaseToCopy, copyToRequest, releaseToRequest, doneToField, keyToField;
};

// The time (CLOCK_MONOTONIC, from the log's pattern) of the last line holding `needle`.
double loggedAt(const QString &log, const QString &needle)
{
    const qsizetype at = log.lastIndexOf(needle);
    if (at < 0)
        return 0;
    const qsizetype lineStart = log.lastIndexOf(QLatin1Char('\n'), at) + 1;
    return log.mid(lineStart, at - lineStart).trimmed().section(QLatin1Char(' '), 0, 0).toDouble();
}

void report(const char *what, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("%-52s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu runs)\n", what,
                values[values.size() / 2] * 1000, values.front() * 1000, values.back() * 1000, values.size());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    InstantServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    // Program log lines carry their monotonic time, to split the road at the copy.
    qputenv("QT_MESSAGE_PATTERN", "%{time boot} %{category}: %{message}");
    QString error;
    auto target = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    MainRoad::Options options;
    options.externalServer = server.url();
    options.externalToken = kToken;
    auto road = target ? MainRoad::start(options, &error) : nullptr;
    if (!road) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    XTestKeys keys;
    target->activate();
    target->focus(QStringLiteral("line"));

    Figures figures;
    // Odd runs type a key (F5, which a line field ignores) right after the gesture: the write then
    // waits for 0.4 s of quiet from that key down.
    constexpr unsigned kF5 = 71;
    for (int run = 0; run < 2 * runs; ++run) {
        const bool typing = run % 2 == 1;
        target->setText(QStringLiteral("line"), kMisspelt);
        target->select(QStringLiteral("line"), 0, int(kMisspelt.size()));
        server.requestArrived = server.doneSent = 0;
        Hands::pause(0.3);

        Hands::doubleTap(keys, Hands::rightShift);
        const double secondRelease = monotonic();
        double keyDown = 0;
        if (typing) {
            keys.key(kF5, true);
            keyDown = monotonic();
            keys.key(kF5, false);
        }

        double fieldChanged = 0;
        // Tight polling of the target: each look is one line over a pipe.
        const bool landed = waitUntil(
            [&] {
                if (target->field(QStringLiteral("line")).text != kCorrected)
                    return false;
                fieldChanged = monotonic();
                return true;
            },
            15000);
        if (!landed || server.requestArrived == 0 || server.doneSent == 0) {
            std::fprintf(stderr, "run %d did not complete\n", run + 1);
            continue;
        }
        if (typing) {
            figures.keyToField.push_back(fieldChanged - keyDown);
        } else {
            const double copied = loggedAt(road->programLog(), QStringLiteral("the copy arrived"));
            if (copied > 0) {
                figures.releaseToCopy.push_back(copied - secondRelease);
                figures.copyToRequest.push_back(server.requestArrived - copied);
            }
            figures.releaseToRequest.push_back(server.requestArrived - secondRelease);
            figures.doneToField.push_back(fieldChanged - server.doneSent);
        }
        Hands::pause(1.0); // the chip hides
    }
    std::printf("main road, correction of a 20-character selection in a Qt line field:\n");
    report("second Shift release -> request at the server", figures.releaseToRequest);
    report("  of which: release -> the copy arrived", figures.releaseToCopy);
    report("  of which: the copy arrived -> request at the server", figures.copyToRequest);
    report("server's done -> text in the field", figures.doneToField);
    report("a key down after the gesture -> text in the field", figures.keyToField);
    std::printf("(the last holds the 0.4 s quiet-keys wait; Shift presses are no key downs)\n");
    return figures.releaseToRequest.empty() ? 1 : 0;
}
