#pragma once

#include "Tovrik/desktop/Pasteboard.h"

#include "Tovrik/desktop/x11/KeeperProtocol.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class KeeperLink;
class QClipboard;
class SelectionOwner;
class SelectionReader;
class X11Connection;

// The X11 CLIPBOARD selection. Other programs' contents are read through Qt and changes are counted
// from Qt's change notices (XFixes selection events); the program's own contents are served by a
// selection owner on a thread of its own (SelectionOwner), whatever the main thread is waiting for.
//
// X11 has no clipboard server: contents vanish with the program that holds them. What the program
// puts on the clipboard for the user to keep (the user's restored contents, or a result left
// there) must outlive it however it ends, a crash or a kill included. So, shortly after each such
// write and away from a job's timed steps, a keeper process of this session (KeeperLink) takes it
// over; only the program's own short-lived paste item stays with the program. When the program is
// gone, the keeper asks the session's clipboard manager, if any, to save the contents (the
// freedesktop CLIPBOARD_MANAGER / SAVE_TARGETS convention) and ends once the manager holds them;
// otherwise it holds them itself until someone copies something else.
class QtPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    explicit QtPasteboard(QObject *parent = nullptr);
    ~QtPasteboard() override;

    const QMimeData *contents() const override;
    void setContents(QMimeData *data) override;
    bool ownsContents() const override;
    quint64 changeCount() const override { return m_changes; }
    std::optional<QString> primaryText(qint64 ownerPid) const override;
    std::optional<QuickText> quickText() const override;

    // How long the quick read waits for the owner before the ordinary read takes over.
    static constexpr int quickReadTimeoutMs = 1000;

    // How long after a write for the user the keeper is handed it: past a job's timed steps (its
    // request is out by then), and a paste that follows at once replaces it before any hand-off.
    static constexpr int handOffDelayMs = 250;
    // How long a write waits, at most, for the keeper's answer to a hand-off still under way, so that
    // the keeper never takes the clipboard over contents written after it.
    static constexpr int handOffSettleMs = 1000;
    // How long the quit waits, at most, for the keeper to take the clipboard over.
    static constexpr int keeperTakeOverWaitMs = 5000;

    // Finds or starts this session's clipboard keeper and hands it what the program writes for the
    // user from now on. The program calls it once; without it the clipboard lives with the program.
    void useKeeper();

    // Called as the program quits, once its event loop has ended: leaves the clipboard to the
    // keeper.
    void handOver();

private:
    // Another program read `target` of the contents we put there as `ownership`.
    void noteRead(quint64 ownership, const QByteArray &target);
    // Hands the contents we hold to the keeper; `settle` waits for the answer to one under way.
    void handOff();
    void settleHandOff();
    void onKeeperAnswer(const KeeperProtocol::Answer &answer);
    // Whether the keeper holds the contents we last wrote, as the X server tells now.
    bool keeperHoldsOurs() const;
    void setWatched(bool watched) override;

    QClipboard *m_clipboard;
    quint64 m_changes = 0;
    std::unique_ptr<X11Connection> m_x;
    std::unique_ptr<SelectionOwner> m_owner;
    std::unique_ptr<SelectionReader> m_reader;
    // What we put on the clipboard last, the owner's number for it, and which of its formats each
    // served target comes from.
    std::unique_ptr<QMimeData> m_held;
    quint64 m_heldOwnership = 0;
    QHash<QByteArray, QString> m_heldFormats;

    KeeperLink *m_keeper = nullptr;
    QTimer m_handOffTimer;
    // The hand-off under way (0: none); whether the keeper was handed what we wrote last.
    quint64 m_handOffGeneration = 0;
    bool m_handedToKeeper = false;
    int m_watched = 0;
    unsigned long m_clipboardAtom = 0;
};
