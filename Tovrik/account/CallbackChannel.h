#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Carries the browser's sign-in callback from the process the desktop starts for a tovrik: URL
// to the program that is running. The socket sits in the user's private runtime directory and
// only processes of the same user may connect; anything else is dropped unread.
class CallbackChannel : public QObject
{
    Q_OBJECT

public:
    explicit CallbackChannel(QObject *parent = nullptr);
    ~CallbackChannel() override;

    // $XDG_RUNTIME_DIR/app.tovrik.Tovrik.signin (Qt's private runtime directory when unset).
    static QString socketPath();

    // Starts listening; false when the socket cannot be made or another live program holds it.
    bool listen();

    // In the second process: hands the URL to the running program. True when it was delivered.
    // Blocks for at most `timeoutMs`; meant for the program's entry, before any event loop.
    static bool forward(const QString &url, int timeoutMs = 2000);

    // The program's entry calls this with its arguments: when one is a tovrik: URL it is
    // forwarded and the answer is true (the process should then exit); otherwise false.
    static bool forwardFromArguments(const QStringList &arguments, bool *delivered = nullptr);

    // Longer than any callback the login page makes; a connection sending more is dropped.
    static constexpr int maxCallbackBytes = 8192;

Q_SIGNALS:
    // A callback URL arrived. Never logged: it carries a one-time code.
    void callbackReceived(const QString &url);

private:
    void accept();
    void read(QLocalSocket *socket);

    QLocalServer *m_server;
};
