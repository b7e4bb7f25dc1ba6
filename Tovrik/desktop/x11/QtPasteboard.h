#pragma once

#include "Tovrik/desktop/Pasteboard.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

#include <sys/types.h>

class QClipboard;
class SelectionOwner;
class SelectionReader;
class X11Connection;

// The X11 CLIPBOARD selection. Other programs' contents are read through Qt and changes are counted
// from Qt's change notices (XFixes selection events); the program's own contents are served by a
// selection owner on a thread of its own (SelectionOwner), whatever the main thread is waiting for.
//
// When the program quits while it holds the clipboard (the user's restored contents, or a result
// left there), the contents must outlive it: a small keeper process takes the clipboard over, and
// the quit waits only until it has. The keeper asks the session's clipboard manager, if any, to
// save the contents (the freedesktop CLIPBOARD_MANAGER / SAVE_TARGETS convention) and ends once the
// manager holds them; otherwise it holds them itself until someone copies something else.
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

    // Called as the program quits, once its event loop has ended: leaves the clipboard to the
    // keeper.
    void handOver();

    // The keeper program, next to the program's own binary.
    static QString keeperPath();

private:
    // Another program read `target` of the contents we put there as `ownership`.
    void noteRead(quint64 ownership, const QByteArray &target);
    // Gives the clipboard's contents to the keeper process; its process id, or 0 when none started.
    pid_t startKeeper();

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
};
