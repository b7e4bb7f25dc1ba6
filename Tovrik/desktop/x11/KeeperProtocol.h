#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QLocalSocket;

// What the program and its clipboard keeper say to each other over the keeper's socket.
//
// The keeper is one process per user and display that outlives the program: the program hands it
// every clipboard it puts back for the user, so that a crash, the out-of-memory killer or a kill
// of the program never empties the user's clipboard. The socket sits in the user's private runtime
// directory and each side checks that the other runs as the same user.
namespace KeeperProtocol {

// A clipboard's formats with their bytes, in the order its owner listed them.
using Formats = QList<QPair<QString, QByteArray>>;

// Program -> keeper: take the clipboard with these formats, but only while `expectedOwner` (the
// program's own window) or nobody holds it, so that a newer copy always wins.
struct Hold
{
    quint64 generation = 0;
    quint64 expectedOwner = 0;
    Formats formats;
};

// Keeper -> program: whether the keeper took the clipboard for that hold, and with which window.
// Generation 0 greets a program as it connects, with the window the keeper holds clipboards by.
struct Answer
{
    quint64 generation = 0;
    bool held = false;
    quint64 window = 0;
};

// A message larger than this is refused: a clipboard's formats are kept below 64 MB each.
constexpr qint64 maxMessageBytes = 512 * 1024 * 1024;

// $XDG_RUNTIME_DIR/app.tovrik.Tovrik.keeper.<display>: one keeper per user and display.
QString socketPath();

// Whether the process at the other end runs as this user; its process id through `pid`.
bool peerIsThisUser(const QLocalSocket &socket, qint64 *pid = nullptr);

QByteArray encode(const Hold &hold);
QByteArray encode(const Answer &answer);

// Takes whole messages off the front of a socket's received bytes.
class Reader
{
public:
    void append(const QByteArray &bytes) { m_buffer += bytes; }
    // The next whole message's body, none while it is incomplete; `broken` once the stream
    // announced a message too large to take.
    std::optional<QByteArray> next();
    bool broken() const { return m_broken; }

private:
    QByteArray m_buffer;
    bool m_broken = false;
};

std::optional<Hold> decodeHold(const QByteArray &body);
std::optional<Answer> decodeAnswer(const QByteArray &body);

} // namespace KeeperProtocol
