#pragma once

#include "Tovrik/desktop/x11/KeeperProtocol.h"

#include <QObject>

#include <optional>

class QLocalSocket;
class QTimer;

// The program's line to its clipboard keeper (tovrik-clipboard-keeper): found on this display's
// socket, or started when none runs. The keeper is a process of its own, so the user's clipboard
// it holds outlives the program however the program ends.
class KeeperLink : public QObject
{
    Q_OBJECT
public:
    explicit KeeperLink(QObject *parent = nullptr);
    ~KeeperLink() override;

    // Where the keeper program is: the installed helper folder beside the program's (GNU layout,
    // bin/../libexec/tovrik/), else the program's own folder (the build folder). Empty when it is in
    // neither.
    static QString keeperPath();

    // Connects to this display's keeper, starting one when none answers; the link comes up later.
    void start();
    bool connected() const;
    // Waits, blocking, at most `timeoutMs` for the link to come up: at a quit soon after the start,
    // the keeper started with the program may not listen yet on a busy machine. False at once when
    // there is no keeper program to wait for.
    bool waitForConnection(int timeoutMs);
    // The keeper's process id while connected, else 0.
    qint64 keeperPid() const { return connected() ? m_pid : 0; }
    // The window the keeper holds clipboards by, once it greeted us; else 0.
    quint64 keeperWindow() const { return connected() ? m_window : 0; }

    // Hands the keeper a clipboard to hold while `expectedOwner` (our window) still holds it; the
    // hold's generation, or 0 when there is no keeper to hand it to.
    quint64 hand(KeeperProtocol::Formats formats, quint64 expectedOwner);
    // Waits, blocking, at most `timeoutMs` for the answer to `generation`; none when none came.
    std::optional<KeeperProtocol::Answer> waitForAnswer(quint64 generation, int timeoutMs);

signals:
    void answered(const KeeperProtocol::Answer &answer);

private:
    void tryConnect();
    void onConnected();
    void readAnswers();
    void spawnKeeper();

    QLocalSocket *m_socket;
    QTimer *m_retry;
    KeeperProtocol::Reader m_reader;
    std::optional<KeeperProtocol::Answer> m_lastAnswer;
    quint64 m_generation = 0;
    qint64 m_pid = 0;
    quint64 m_window = 0;
    bool m_spawned = false;
    int m_attempts = 0;
    int m_restarts = 0;
};
