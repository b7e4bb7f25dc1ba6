#pragma once

#include <functional>

#include <QMimeData>
#include <QStringList>

#include <optional>

// The desktop's clipboard (the X11 CLIPBOARD selection), as the pipeline needs it.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // What the clipboard holds now; null when it is empty. Reading a format asks the owner for it.
    virtual const QMimeData *contents() const = 0;
    // Puts new contents on the clipboard and makes this program its owner; takes `data`.
    virtual void setContents(QMimeData *data) = 0;
    // Whether the contents are still the ones this program put there.
    virtual bool ownsContents() const = 0;
    // Moves whenever the clipboard gets a new owner or new contents.
    virtual quint64 changeCount() const = 0;
    // Another program's clipboard as a copy is read: the names of the formats it offers and its
    // UTF-8 text, both asked of the owner at once. The text is absent when the owner did not hand it
    // over whole; the whole answer is absent where this quick read is not offered (the contents are
    // ours, there is no owner, the owner did not answer). A caller that misses anything reads
    // `contents()`.
    struct QuickText
    {
        QStringList formats;
        std::optional<QString> text;
    };
    virtual std::optional<QuickText> quickText() const { return std::nullopt; }

    // The text of the primary selection (what is selected anywhere on the desktop), when it has an
    // owner that is not known to be another process than `ownerPid` (0: any owner); none otherwise.
    virtual std::optional<QString> primaryText(qint64 ownerPid) const = 0;

    // Told while a job watches the clipboard for another program's copy (counted: every `true` is
    // followed by one `false`). Meanwhile the program's contents must not change owner: the move
    // would read as the copy, and could outdate the copying program's own time stamp.
    virtual void setWatched(bool watched) { Q_UNUSED(watched); }

    // Called as soon as the clipboard changed, so that a waiting copy looks at once rather than at
    // its next poll; a pasteboard that is not told of changes never calls it (it is polled).
    void setChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }

protected:
    void announceChange() const
    {
        if (m_changeListener)
            m_changeListener();
    }

private:
    std::function<void()> m_changeListener;
};
