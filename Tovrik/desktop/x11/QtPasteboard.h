#pragma once

#include "Tovrik/desktop/Pasteboard.h"

#include <QObject>

class QClipboard;

// The X11 CLIPBOARD selection through Qt. Changes are counted from Qt's change notices (XFixes
// selection events); whether the contents are still ours is Qt's ownership of the selection.
class QtPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    explicit QtPasteboard(QObject *parent = nullptr);

    const QMimeData *contents() const override;
    void setContents(QMimeData *data) override;
    bool ownsContents() const override;
    quint64 changeCount() const override { return m_changes; }

private:
    QClipboard *m_clipboard;
    quint64 m_changes = 0;
};
