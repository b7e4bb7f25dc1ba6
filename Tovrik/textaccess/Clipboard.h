#pragma once

#include "Tovrik/desktop/FrontApplication.h"
#include "Tovrik/desktop/KeyPoster.h"
#include "Tovrik/desktop/Pasteboard.h"
#include "TovrikCore/pasteboard/ClipboardPutBack.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The pipeline's hand on the clipboard and on the copy and paste keys: it takes the user's
// selection with a synthetic copy, saves the user's clipboard before and puts it back after, and
// pastes a result through an item that records when the target application reads it.
class Clipboard
{
public:
    // The user's clipboard as saved: every readable format in the order the owner lists them.
    struct Snapshot
    {
        std::vector<std::pair<QString, QByteArray>> formats;
        quint64 changeCount = 0;
    };

    // Tells clipboard-history tools that our contents are temporary: only the program's own
    // transient paste item carries it, never the user's restored clipboard.
    static constexpr const char *transientType = "x-kde-passwordManagerHint";
    static constexpr const char *transientValue = "secret";
    // The code editors' own format, also found inside Chromium's custom data.
    static constexpr const char *editorDataType = "vscode-editor-data";

    // How often the copy looks at the clipboard: a copy usually lands within a few milliseconds.
    static constexpr double copyPoll = 0.008;
    // The paste loop looks at least this often, so the user's clipboard is back soon after a read.
    static constexpr double pastePollMax = 0.01;
    // A deadline a rounding error away must still move the clock on, or the loop would spin.
    static constexpr double pastePollMin = 0.001;
    // A copy that answers after its time-out would replace the user's clipboard for good: the
    // clipboard is watched this much longer and the user's contents put back.
    static constexpr double lateCopyWatch = 1.0;
    // Formats larger than this are not saved: holding them would cost more than losing them.
    static constexpr qsizetype maxFormatBytes = 64 * 1024 * 1024;

    // The keys go to the front application, in the strokes it takes, once the user's own
    // modifiers are up.
    Clipboard(Pasteboard &pasteboard, KeyPoster &keys, const FrontApplication &front, Scheduler &scheduler);
    ~Clipboard();
    Clipboard(const Clipboard &) = delete;
    Clipboard &operator=(const Clipboard &) = delete;

    Snapshot snapshot() const;
    // Puts a saved clipboard back, unless nothing changed since it was saved.
    void restore(const Snapshot &snapshot);

    // Posts the copy key and waits for the clipboard to change, polling every 8 ms for at most
    // `timeout` seconds; the copied text, or none. Cancelling the caller does not end the wait.
    // In a terminal no key is sent: the text comes from the primary selection.
    QCoro::Task<std::optional<QString>> copySelection(double timeout);

    // Pastes `text` through an item produced on request and waits as the put-back rule says;
    // with a snapshot, the user's clipboard comes back after the target read the paste: once
    // `landed` (whether the field shows the pasted text) holds, or when it has not for a while;
    // without `landed`, 0.15 s after the reading settled.
    QCoro::Task<PasteOutcome> paste(QString text, std::optional<Snapshot> restoring,
                                    std::function<bool()> landed = {});

    // What a copy left on the clipboard: none when nothing was selected (an editor's whole-line
    // copy) or no text came.
    std::optional<QString> copiedText() const;

    // Tells terminals by the focused element (its accessibility role), for the process id of the
    // front application; the front application's own test (its desktop entry) comes first.
    void setTerminalTest(std::function<bool(qint32 pid)> test) { m_terminalTest = std::move(test); }
    bool frontIsTerminal() const;
    Scheduler &scheduler() const { return m_scheduler; }

private:
    QCoro::Task<void> watchForLateCopy(Snapshot snapshot);
    // Tells the pasteboard it is watched for as long as it lives.
    struct Watch
    {
        explicit Watch(Pasteboard &pasteboard) : pasteboard(pasteboard) { pasteboard.setWatched(true); }
        ~Watch() { pasteboard.setWatched(false); }
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;
        Pasteboard &pasteboard;
    };
    QCoro::Task<bool> post(EditKey key);

    Pasteboard &m_pasteboard;
    Scheduler &m_scheduler;
    KeyPoster &m_keys;
    const FrontApplication &m_front;
    // Set while a timed-out copy may still answer: the change count before it, and until when.
    std::optional<std::pair<quint64, double>> m_lateCopy;
    std::function<bool(qint32)> m_terminalTest;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
