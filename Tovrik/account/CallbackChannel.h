#pragma once

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The running program's door for later starts on the same display: it carries the browser's
// sign-in callback from the process the desktop starts for a tovrik: URL, and the hand-over of a
// plain second start, so that exactly one program per user and display watches the Shift keys.
// The socket sits in the user's private runtime directory and only processes of the same user
// may connect; anything else is dropped unread.
class CallbackChannel : public QObject
{
    Q_OBJECT

public:
    explicit CallbackChannel(QObject *parent = nullptr);
    ~CallbackChannel() override;

    // $XDG_RUNTIME_DIR/app.tovrik.Tovrik.<display> (Qt's private runtime directory when unset).
    static QString socketPath();

    enum class Claim {
        listening,     // this program is the one
        heldByAnother, // a live program on this display already listens
        failed,        // the socket could not be made
    };
    // Starts listening, taking the place of a socket left by a program that ended without
    // removing it. Two programs claiming at once never both win.
    Claim claim();
    // Starts listening; false when the socket cannot be made or another live program holds it.
    bool listen() { return claim() == Claim::listening; }

    // In a later start: asks the running program to take over (it opens its settings window).
    // True when it answered; blocks for at most `timeoutMs`, meant for the program's entry.
    static bool handOver(int timeoutMs = 10000);

    // In the second process: hands the URL to the running program. True when it was delivered.
    // Blocks for at most `timeoutMs`; meant for the program's entry, before any event loop.
    static bool forward(const QString &url, int timeoutMs = 2000);

    // The program's entry calls this with its arguments: when one is a tovrik: URL it is
    // forwarded and the answer is true (the process should then exit); otherwise false.
    static bool forwardFromArguments(const QStringList &arguments, bool *delivered = nullptr);

    // Longer than any callback the login page makes; a connection sending more is dropped.
    static constexpr int maxCallbackBytes = 8192;
    // A connection that has not sent its line within this is closed.
    static constexpr int idleLimitMs = 5000;
    // The most connections held open at once; a newer one takes the place of the oldest.
    static constexpr int maxOpenConnections = 8;

    // What the bytes one connection has sent so far come to. Only the first line counts.
    struct Message
    {
        enum class Kind {
            incomplete, // no whole line yet: wait for more
            oversized,  // more than maxCallbackBytes: drop the connection unread
            handOver,   // a later start of the program
            callback,   // `url`, the line as sent, without its line break or surrounding blanks
        };
        Kind kind = Kind::incomplete;
        QString url;
    };
    static Message messageIn(QByteArrayView received);

Q_SIGNALS:
    // A callback URL arrived. Never logged: it carries a one-time code.
    void callbackReceived(const QString &url);
    // A later start of the program handed over to this one.
    void handOverReceived();

private:
    static bool send(const QByteArray &line, int timeoutMs);
    void accept();
    void read(QLocalSocket *socket);
    // Closes a connection and lets its socket go.
    void drop(QLocalSocket *socket);

    QLocalServer *m_server;
    // The connections waiting for their line, oldest first.
    QList<QLocalSocket *> m_open;
};
