#pragma once

#include "Tovrik/desktop/Pasteboard.h"

#include <QObject>

#include <memory>

class QClipboard;
class X11Connection;

// The X11 CLIPBOARD selection through Qt. Changes are counted from Qt's change notices (XFixes
// selection events); whether the contents are still ours is Qt's ownership of the selection.
//
// When the program quits while it holds the clipboard (the user's restored contents, or a result
// left there), the contents must outlive it: with a clipboard manager in the session, Qt hands
// them over as the program's windows close (the freedesktop CLIPBOARD_MANAGER / SAVE_TARGETS
// convention); without one, a small keeper process takes the clipboard over and holds it until
// someone copies something else.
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
    // Called as the program quits: leaves the clipboard to the manager or to the keeper.
    void handOver();

    // The keeper program, next to the program's own binary.
    static QString keeperPath();

private:
    QClipboard *m_clipboard;
    quint64 m_changes = 0;
    std::unique_ptr<X11Connection> m_x;
};
