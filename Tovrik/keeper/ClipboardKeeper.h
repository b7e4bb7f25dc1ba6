#pragma once

#include "Tovrik/desktop/x11/KeeperProtocol.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QSocketNotifier;
class SelectionOwner;
class X11Connection;

// The clipboard keeper of one user's display session. Programs connect to its socket and hand it
// the clipboards they put back for the user; it takes each over (only while the program's window
// still holds it, so a newer copy always wins) and serves it until someone copies something else,
// whatever becomes of the program. Once no program is connected, it asks the session's clipboard
// manager, if any, to save what it holds (the freedesktop CLIPBOARD_MANAGER / SAVE_TARGETS
// convention), and it ends as soon as it is of no more use: no program connected and nothing held.
//
// A program takes the clipboard back from the keeper for its own short moments (its paste, a
// put-back that the keeper is handed again right after). The keeper keeps its copy meanwhile: when
// that program ends with nobody holding the clipboard, a crash during its paste included, the keeper
// takes it back.
class ClipboardKeeper : public QObject
{
    Q_OBJECT
public:
    ClipboardKeeper();
    ~ClipboardKeeper() override;

    // False when there is no X display or the socket cannot be made.
    bool start(const QString &socketPath);

    // How long the keeper waits for a clipboard manager's answer. Nobody waits on it: past it the
    // keeper simply goes on holding the clipboard.
    static constexpr int managerAnswerWaitMs = 20000;
    // How long a keeper that was started waits for its first program.
    static constexpr int firstProgramWaitMs = 10000;

private:
    void accept();
    void readFrom(QLocalSocket *socket);
    void hold(QLocalSocket *socket, const KeeperProtocol::Hold &request);
    void dropped(QLocalSocket *socket);
    void askManager();
    void closeManagerRequest(const char *outcome);
    // Handles the watch connection's events; the queue is emptied before the socket is waited on.
    void watch();
    void quitWhenUnneeded();
    // Takes the clipboard back when the program it was lent to ended and nobody holds it.
    void takeBackWhenOrphaned();
    bool isConnectedProgramWindow(quint64 window) const;
    void noteOwner(unsigned long owner);

    QLocalServer *m_server;
    struct Program
    {
        KeeperProtocol::Reader reader;
        // The window the program holds the clipboard by, from its hand-offs.
        quint64 window = 0;
    };
    QHash<QLocalSocket *, Program> m_programs;
    std::unique_ptr<SelectionOwner> m_owner;
    // A connection of its own to watch who owns the clipboard and the manager's selection, as the
    // server itself tells, and to ask the manager.
    std::unique_ptr<X11Connection> m_watch;
    QSocketNotifier *m_notifier = nullptr;
    unsigned long m_clipboard = 0;
    int m_fixesEvent = 0;
    unsigned long m_managerSelection = 0;
    bool m_holding = false;
    // What the keeper was handed last, while it holds it or has lent it to the program whose window
    // is `m_lentTo`.
    KeeperProtocol::Formats m_formats;
    quint64 m_lentTo = 0;
    // The windows programs have held the clipboard by: a program's taking the clipboard may be
    // noticed after its connection ended.
    QSet<quint64> m_programWindows;
    bool m_hadProgram = false;
    // The window the manager's answer comes to while a request is open.
    unsigned long m_requestor = 0;
    bool m_managerSaved = false;
};
