#pragma once

#include "Tovrik/desktop/Pasteboard.h"

#include <QStringList>

#include <memory>

// An in-memory clipboard for tests: other programs' copies and reads are simulated, and every
// read of our own contents reaches the item (so a lazy paste item sees it).
class FakePasteboard : public Pasteboard
{
public:
    const QMimeData *contents() const override
    {
        ++contentReads;
        return m_contents.get();
    }
    void setContents(QMimeData *data) override;
    bool ownsContents() const override { return m_ours; }
    quint64 changeCount() const override { return m_changes; }
    std::optional<QString> primaryText(qint64 ownerPid) const override
    {
        if (!primary || (ownerPid && primaryOwner && primaryOwner != ownerPid))
            return std::nullopt;
        return primary;
    }
    // Another program's contents read at once, as the X11 clipboard offers them: their formats, and
    // their text unless `quickTextWhole` is false (an owner that sends it in pieces).
    std::optional<QuickText> quickText() const override;
    bool offersQuickText = true;
    bool quickTextWhole = true;
    // How often `contents()` was asked for.
    mutable int contentReads = 0;

    // The primary selection and the process that owns it (0: unknown), set by the test.
    std::optional<QString> primary;
    qint64 primaryOwner = 0;

    // Another program copies: it owns the clipboard from now on.
    void copyByOtherProgram(QMimeData *data);
    // Whether changes are announced to the listener, as the X11 clipboard does; a pasteboard that
    // does not is only polled.
    bool announcesChanges = true;
    void copyTextByOtherProgram(const QString &text);
    // Another program pastes: it reads the text as a target application would.
    QString readText() const;
    // The formats and data now on the clipboard, for checks.
    QStringList formats() const;
    QByteArray data(const QString &format) const;

private:
    std::unique_ptr<QMimeData> m_contents;
    bool m_ours = false;
    quint64 m_changes = 0;
};
