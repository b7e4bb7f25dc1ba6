#pragma once

#include "Tovrik/desktop/Pasteboard.h"

#include <QObject>

#include <functional>
#include <memory>

class QClipboard;
class X11Connection;

// The X11 CLIPBOARD selection through Qt. Changes are counted from Qt's change notices (XFixes
// selection events); whether the contents are still ours is Qt's ownership of the selection.
//
// When the program quits while it holds the clipboard (the user's restored contents, or a result
// left there), the contents must outlive it: with a clipboard manager in the session, the manager
// is asked to save them (the freedesktop CLIPBOARD_MANAGER / SAVE_TARGETS convention) and the quit
// waits, serving the manager's reads, until it has; without one, or when the manager does not
// save them, a small keeper process takes the clipboard over and holds it until someone copies
// something else.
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

    // Whether a clipboard manager owns the CLIPBOARD_MANAGER selection in this session.
    bool clipboardManagerRuns() const;
    // Called as the program quits, once its event loop has ended: leaves the clipboard to the
    // manager or to the keeper.
    void handOver();
    // How long the quit waits for a clipboard manager to save the clipboard. A manager on a busy
    // machine may take more than the few seconds Qt's own hand-over waits.
    static constexpr int managerSaveWaitMs = 20000;

    // The keeper program, next to the program's own binary.
    static QString keeperPath();

private:
    enum class ManagerAnswer {
        saved,    // it said so
        taken,    // the clipboard has another owner now: another window of the manager's, or a newer copy
        refused,  // it said it did not save
        gone,     // no clipboard manager any more
        noAnswer, // nothing within the wait
    };
    // Asks the clipboard manager to save every format and lets Qt serve its reads until it
    // answers, for at most `waitMs`.
    ManagerAnswer askManagerToSave(int waitMs);
    // Lets Qt's windows answer the clipboard requests of other programs until `done` holds, for at
    // most `waitMs`; timers, sockets and input wait.
    void serveClipboardUntil(const std::function<bool()> &done, int waitMs);
    // Gives the clipboard's contents to the keeper process.
    void startKeeper();

    QClipboard *m_clipboard;
    quint64 m_changes = 0;
    std::unique_ptr<X11Connection> m_x;
};
