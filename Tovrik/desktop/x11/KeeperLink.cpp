#include "Tovrik/desktop/x11/KeeperLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcKeeper, "app.tovrik.Tovrik.clipboard.keeper")

extern char **environ;

namespace {

constexpr auto keeperName = "tovrik-clipboard-keeper";
// How often a start looks whether the keeper it started listens yet, and how many looks it gives it.
constexpr int connectRetryMs = 20;
constexpr int connectAttempts = 250;
constexpr int respawnEvery = 50;
// A keeper that went away is started again after this pause, a few times per run at most: one that
// cannot live on this display must not be started in a loop.
constexpr int restartPauseMs = 1000;
constexpr int maxRestarts = 5;

} // namespace

KeeperLink::KeeperLink(QObject *parent)
    : QObject(parent), m_socket(new QLocalSocket(this)), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &KeeperLink::tryConnect);
    connect(m_socket, &QLocalSocket::connected, this, &KeeperLink::onConnected);
    connect(m_socket, &QLocalSocket::readyRead, this, &KeeperLink::readAnswers);
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QLocalSocket::ConnectedState)
            return;
        // A keeper that was ending as we started it left at once: it is started again now and then.
        if (!m_spawned || (m_attempts > 0 && m_attempts % respawnEvery == 0))
            spawnKeeper();
        if (++m_attempts > connectAttempts) {
            qCWarning(lcKeeper) << "the clipboard keeper did not answer: the clipboard is lost when the "
                                   "program ends";
            return;
        }
        m_retry->start(connectRetryMs);
    });
    connect(m_socket, &QLocalSocket::disconnected, this, [this] {
        m_pid = 0;
        m_window = 0;
        m_reader = {};
        m_lastAnswer.reset();
        if (QCoreApplication::closingDown())
            return;
        if (++m_restarts > maxRestarts) {
            qCWarning(lcKeeper) << "the clipboard keeper keeps going away: it is not started again";
            return;
        }
        qCWarning(lcKeeper) << "the clipboard keeper went away: it is started again";
        m_spawned = false;
        m_attempts = 0;
        m_retry->start(restartPauseMs);
    });
}

KeeperLink::~KeeperLink() = default;

QString KeeperLink::keeperPath()
{
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString &folder : {bin + QStringLiteral("/" TOVRIK_KEEPER_FROM_BIN), bin}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(keeperName);
        if (QFileInfo(path).isExecutable())
            return QFileInfo(path).canonicalFilePath();
    }
    return QString();
}

void KeeperLink::start()
{
    if (keeperPath().isEmpty()) {
        const QString bin = QCoreApplication::applicationDirPath();
        qCWarning(lcKeeper).noquote()
            << "no clipboard keeper in" << bin + QStringLiteral("/" TOVRIK_KEEPER_FROM_BIN) << "or" << bin
            << ": the user's clipboard is lost when the program ends";
    }
    tryConnect();
}

bool KeeperLink::connected() const
{
    return m_socket->state() == QLocalSocket::ConnectedState && m_pid > 0;
}

bool KeeperLink::waitForConnection(int timeoutMs)
{
    if (connected())
        return true;
    if (keeperPath().isEmpty())
        return false;
    m_retry->stop();
    const QDeadlineTimer deadline(timeoutMs);
    while (!connected() && !deadline.hasExpired()) {
        // A refused connection (the keeper not listening yet) ends in the error handler at once,
        // which starts the keeper again when it should; the next look comes a moment later.
        tryConnect();
        if (m_socket->state() == QLocalSocket::ConnectingState)
            m_socket->waitForConnected(int(std::min<qint64>(deadline.remainingTime(), connectRetryMs)));
        if (!connected() && !deadline.hasExpired())
            QThread::msleep(connectRetryMs);
    }
    return connected();
}

void KeeperLink::tryConnect()
{
    if (m_socket->state() != QLocalSocket::UnconnectedState)
        return;
    m_socket->connectToServer(KeeperProtocol::socketPath());
}

void KeeperLink::onConnected()
{
    qint64 pid = 0;
    if (!KeeperProtocol::peerIsThisUser(*m_socket, &pid)) {
        // Only a process of this user may hold the user's clipboard.
        qCWarning(lcKeeper) << "the clipboard keeper's socket belongs to another user: it is not used";
        m_socket->abort();
        return;
    }
    m_pid = pid;
    m_attempts = 0;
    qCInfo(lcKeeper) << "the clipboard keeper runs, pid" << pid;
}

void KeeperLink::spawnKeeper()
{
    m_spawned = true;
    const QString keeper = keeperPath();
    if (keeper.isEmpty())
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the terminal's or the session manager's signals to the program's group
    // must not end the keeper with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const QByteArray path = keeper.toLocal8Bit();
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        qCWarning(lcKeeper) << "the clipboard keeper could not start:" << strerror(spawned);
    else
        qCInfo(lcKeeper) << "started the clipboard keeper, pid" << pid;
}

quint64 KeeperLink::hand(KeeperProtocol::Formats formats, quint64 expectedOwner)
{
    if (!connected())
        return 0;
    const quint64 generation = ++m_generation;
    m_socket->write(
        KeeperProtocol::encode(KeeperProtocol::Hold{generation, expectedOwner, std::move(formats)}));
    m_socket->flush();
    return generation;
}

void KeeperLink::readAnswers()
{
    m_reader.append(m_socket->readAll());
    while (const auto body = m_reader.next()) {
        const auto answer = KeeperProtocol::decodeAnswer(*body);
        if (!answer)
            continue;
        if (answer->generation == 0) {
            m_window = answer->window;
            continue;
        }
        m_lastAnswer = answer;
        emit answered(*answer);
    }
    if (m_reader.broken())
        m_socket->abort();
}

std::optional<KeeperProtocol::Answer> KeeperLink::waitForAnswer(quint64 generation, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    auto arrived = [&] { return m_lastAnswer && m_lastAnswer->generation >= generation; };
    while (connected() && m_socket->bytesToWrite() > 0 && !deadline.hasExpired())
        m_socket->waitForBytesWritten(int(deadline.remainingTime()));
    while (connected() && !arrived() && !deadline.hasExpired())
        m_socket->waitForReadyRead(int(deadline.remainingTime()));
    if (arrived() && m_lastAnswer->generation == generation)
        return m_lastAnswer;
    return std::nullopt;
}
