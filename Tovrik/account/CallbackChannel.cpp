#include "Tovrik/account/CallbackChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignIn, "app.tovrik.Tovrik.sign-in")

namespace {

constexpr int connectionTimeoutMs = 5000;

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
           QStringLiteral("/" TOVRIK_APP_ID ".signin");
}

bool CallbackChannel::listen()
{
    const QString path = socketPath();
    if (m_server->listen(path))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
        qCWarning(lcSignIn) << "Cannot listen for sign-in callbacks:" << m_server->errorString();
        return false;
    }
    // A socket left by a program that ended without removing it: take its place.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) {
        qCWarning(lcSignIn) << "Another running Tovrik receives the sign-in callbacks";
        return false;
    }
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qCWarning(lcSignIn) << "Cannot listen for sign-in callbacks:" << m_server->errorString();
        return false;
    }
    return true;
}

void CallbackChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            qCWarning(lcSignIn) << "A sign-in callback from another user was dropped";
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A connection that never sends its line does not stay open.
        QTimer::singleShot(connectionTimeoutMs, socket, [socket] { socket->abort(); });
        read(socket);
    }
}

void CallbackChannel::read(QLocalSocket *socket)
{
    if (socket->bytesAvailable() > maxCallbackBytes) {
        qCWarning(lcSignIn) << "An oversized sign-in callback was dropped";
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QString url = QString::fromUtf8(socket->readLine(maxCallbackBytes)).trimmed();
    socket->write("ok\n");
    socket->disconnectFromServer();
    emit callbackReceived(url);
}

bool CallbackChannel::forward(const QString &url, int timeoutMs)
{
    const QByteArray line = url.toUtf8() + '\n';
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
