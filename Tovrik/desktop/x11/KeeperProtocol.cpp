/*
 * Turns the messages between the program and its keeper into bytes and back. Encoding writes a
 * kind byte and the fields into a body, then puts its length in front; on receipt, Reader gathers
 * bytes until a body is whole and the matching decoder checks it. Nothing in a body names its
 * fields, so encoder and decoder must keep the same order.
 */
#include "Tovrik/desktop/x11/KeeperProtocol.h"

#include "Tovrik/desktop/DisplayKey.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace KeeperProtocol {

namespace {

// Each message is its body's length (4 bytes, big-endian) and the body.
constexpr int lengthBytes = 4;
constexpr quint8 holdKind = 1;
constexpr quint8 answerKind = 2;

QByteArray framed(const QByteArray &body)
{
    QByteArray message(lengthBytes, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), message.data());
    return message + body;
}

} // namespace

QString socketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/app.tovrik.Tovrik.keeper.") + displayKey();
}

bool peerIsThisUser(const QLocalSocket &socket, qint64 *pid)
{
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    // The kernel fills these credentials in, not the peer, so the peer cannot claim another user's
    // id.
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    // Set before the user check, so a pid can come with a false result.
    if (pid)
        *pid = credentials.pid;
    return credentials.uid == getuid();
}

QByteArray encode(const Hold &hold)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << holdKind << hold.generation << hold.expectedOwner << hold.formats;
    return framed(body);
}

QByteArray encode(const Answer &answer)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << answerKind << answer.generation << answer.held << answer.window;
    return framed(body);
}

std::optional<QByteArray> Reader::next()
{
    if (m_broken || m_buffer.size() < lengthBytes)
        return std::nullopt;
    const qint64 length = qFromBigEndian<quint32>(m_buffer.constData());
    // Without a usable length the next message cannot be found, so the reader stays broken and
    // yields nothing more.
    if (length > maxMessageBytes) {
        m_broken = true;
        m_buffer.clear();
        return std::nullopt;
    }
    // An answer's body is 18 bytes, so 22 must have arrived; until then the buffer is left as it
    // is.
    if (m_buffer.size() < lengthBytes + length)
        return std::nullopt;
    QByteArray body = m_buffer.mid(lengthBytes, length);
    m_buffer.remove(0, lengthBytes + length);
    return body;
}

std::optional<Hold> decodeHold(const QByteArray &body)
{
    QDataStream in(body);
    quint8 kind = 0;
    Hold hold;
    in >> kind >> hold.generation >> hold.expectedOwner >> hold.formats;
    // Leftover bytes are refused too, not only a short body or another kind.
    if (in.status() != QDataStream::Ok || kind != holdKind || !in.atEnd())
        return std::nullopt;
    return hold;
}

std::optional<Answer> decodeAnswer(const QByteArray &body)
{
    QDataStream in(body);
    quint8 kind = 0;
    Answer answer;
    in >> kind >> answer.generation >> answer.held >> answer.window;
    if (in.status() != QDataStream::Ok || kind != answerKind || !in.atEnd())
        return std::nullopt;
    return answer;
}

} // namespace KeeperProtocol
