#include "Tovrik/account/CallbackChannel.h"

#include "Tovrik/desktop/DisplayKey.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignIn, "app.tovrik.Tovrik.sign-in")

namespace {

// How long a start waits for a socket it found to answer before it counts the socket as left over.
constexpr int probeTimeoutMs = 500;
// The line a plain second start sends; callbacks are URLs, so the two never meet.
constexpr QByteArrayView handOverLine = "hand-over";

// The socket's directory is private to the user already; the peer check also covers a socket
// path that was set up by someone else.
bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

CallbackChannel::CallbackChannel(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CallbackChannel::accept);
}

CallbackChannel::~CallbackChannel() = default;

QString CallbackChannel::socketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/" TOVRIK_APP_ID ".") + displayKey();
}

CallbackChannel::Claim CallbackChannel::claim()
{
    const QString path = socketPath();
    // Held while this start looks at the socket and takes its place, so that two starts at the
    // same moment cannot both find it left over and both listen.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        qCWarning(lcSignIn) << "Another start of Tovrik holds" << lock.fileName();
    // Listening would replace a socket that is there, a live one included: look first.
    if (QFileInfo::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(probeTimeoutMs)) {
            qCInfo(lcSignIn) << "Another running Tovrik receives the sign-in callbacks";
            return Claim::heldByAnother;
        }
        QLocalServer::removeServer(path);
        qCInfo(lcSignIn) << "took the place of a socket left by an earlier run";
    }
    if (!m_server->listen(path)) {
        qCWarning(lcSignIn) << "Cannot listen for sign-in callbacks:" << m_server->errorString();
        return Claim::failed;
    }
    return Claim::listening;
}

void CallbackChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Whatever ends a connection, its socket, buffers and timer go with it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            qCWarning(lcSignIn) << "A sign-in callback from another user was dropped";
            drop(socket);
            continue;
        }
        // Only a few connections are held at once: a newer one takes the place of the oldest, so
        // a flood holds no more than these and a later start still gets through.
        if (m_open.size() >= maxOpenConnections) {
            qCDebug(lcSignIn) << "too many connections to the callback socket: the oldest is closed";
            drop(m_open.takeFirst());
        }
        m_open.append(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_open.removeOne(socket); });
        // One byte past the bound tells an oversized message; nothing more is read in.
        socket->setReadBufferSize(maxCallbackBytes + 1);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A connection that never sends its line does not stay open. The timer is the socket's
        // own: it goes when the connection does, not when it would have fired.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
        idle->start(idleLimitMs);
        read(socket);
    }
}

void CallbackChannel::drop(QLocalSocket *socket)
{
    m_open.removeOne(socket);
    socket->abort();
    socket->deleteLater();
}

CallbackChannel::Message CallbackChannel::messageIn(QByteArrayView received)
{
    if (received.size() > maxCallbackBytes)
        return {Message::Kind::oversized, {}};
    const qsizetype end = received.indexOf('\n');
    if (end < 0)
        return {};
    const QByteArray line = received.first(end).toByteArray().trimmed();
    if (line == handOverLine)
        return {Message::Kind::handOver, {}};
    return {Message::Kind::callback, QString::fromUtf8(line)};
}

void CallbackChannel::read(QLocalSocket *socket)
{
    // One byte past the bound is enough to tell an oversized message.
    const Message message = messageIn(socket->peek(maxCallbackBytes + 1));
    switch (message.kind) {
    case Message::Kind::incomplete:
        return;
    case Message::Kind::oversized:
        qCWarning(lcSignIn) << "An oversized sign-in callback was dropped";
        drop(socket);
        return;
    case Message::Kind::handOver:
    case Message::Kind::callback:
        break;
    }
    socket->readAll();
    // Answered: it no longer counts among the connections that wait for their line.
    m_open.removeOne(socket);
    socket->write("ok\n");
    socket->disconnectFromServer();
    if (message.kind == Message::Kind::handOver)
        emit handOverReceived();
    else
        emit callbackReceived(message.url);
}

bool CallbackChannel::forward(const QString &url, int timeoutMs)
{
    return send(url.toUtf8() + '\n', timeoutMs);
}

bool CallbackChannel::handOver(int timeoutMs)
{
    return send(handOverLine.toByteArray() + '\n', timeoutMs);
}

bool CallbackChannel::send(const QByteArray &line, int timeoutMs)
{
    if (line.size() > maxCallbackBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer says the program read the whole line before this process goes away.
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readLine().trimmed() == "ok";
}

bool CallbackChannel::forwardFromArguments(const QStringList &arguments, bool *delivered)
{
    for (const QString &argument : arguments.mid(1)) {
        if (!argument.startsWith(QStringLiteral("tovrik:"), Qt::CaseInsensitive))
            continue;
        const bool ok = forward(argument);
        if (!ok)
            qCWarning(lcSignIn) << "No running Tovrik took the sign-in callback";
        if (delivered)
            *delivered = ok;
        return true;
    }
    return false;
}
