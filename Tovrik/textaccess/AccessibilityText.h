#pragma once

#include "Tovrik/desktop/Accessibility.h"
#include "Tovrik/desktop/FrontApplication.h"
#include "Tovrik/desktop/TextAccess.h"
#include "Tovrik/textaccess/Clipboard.h"
#include "Tovrik/textaccess/FocusedText.h"
#include "TovrikCore/text/JobBook.h"

#include <functional>

// The key of a job-book entry: an application and one of its elements.
struct FieldID
{
    qint32 pid = 0;
    ElementRef element;

    friend bool operator==(const FieldID &a, const FieldID &b)
    {
        return a.pid == b.pid && a.element && b.element && a.element->sameElement(*b.element);
    }
};

class AccessibilityJobText;

// The front application's text through accessibility, and the book of jobs in flight per field
// that lets several jobs in one field move with each other's edits. Main thread only.
class AccessibilityText
{
public:
    using Tap = FocusedText;
    using Text = AccessibilityJobText;

    // Whether a process has ended (the process table is the platform's); none: never known.
    using ProcessCheck = std::function<bool(qint32 pid)>;

    AccessibilityText(Accessibility &accessibility, Clipboard &clipboard, const FrontApplication &front,
                      ProcessCheck processHasEnded = {});
    ~AccessibilityText();
    AccessibilityText(const AccessibilityText &) = delete;
    AccessibilityText &operator=(const AccessibilityText &) = delete;

    // The front application's focused field, when it looks like text; never this program's own.
    std::optional<FocusedText> focusedText();
    // Whether the front application has a field that looks like text focused. The accessibility
    // library is not thread-safe, so the probe runs here, bounded by the call time-out.
    QCoro::Task<bool> frontAppHasTextFocus();
    bool isStillFocused(const FocusedText &tap);
    std::optional<QRectF> selectionFrame(const FocusedText &tap) const { return tap.selectionFrame; }
    // Makes a job's text from the gesture-time snapshot and what the copy delivered.
    std::shared_ptr<AccessibilityJobText> job(const FocusedText &tap, const QString &copied);

    // Whether the program may use keys and accessibility, and asking the desktop to allow it.
    static bool isTrusted(Accessibility &accessibility) { return accessibility.isTrusted(); }
    static void requestTrust(Accessibility &accessibility) { accessibility.requestTrust(); }

    JobBook<FieldID> book;

private:
    friend class AccessibilityJobText;
    std::optional<qint32> frontPid() const;
    // A new snapshot of the application of `earlier`.
    FocusedText freshSnapshot(const FocusedText &earlier);
    QString label(qint32 pid) const;

    Accessibility &m_accessibility;
    Clipboard &m_clipboard;
    const FrontApplication &m_front;
    ProcessCheck m_processHasEnded;
    // The application whose last snapshot showed a terminal's screen focused; 0 for none.
    qint32 m_terminalPid = 0;
};

// The text of one job over accessibility: written in place where the job is tied to a native
// field whose text is still where it was, else pasted where the field is still focused and
// editable. Main thread only.
class AccessibilityJobText : public JobText
{
public:
    struct Target
    {
        TextTarget field;
        JobBook<FieldID>::JobID id;
    };

    AccessibilityJobText(AccessibilityText &owner, FocusedText focus, QString copied,
                         std::optional<Target> target, bool isBound, QString label);

    std::optional<QRectF> anchorFrame() const override;
    bool tracksField() const override { return m_target.has_value(); }
    bool isFieldFocused() const override;
    QCoro::Task<PutBackResult> putBack(QString result) override;
    void release() override;
    bool hasEnded() const override;

    bool isBound() const { return m_isBound; }
    bool isInTerminal() const { return m_inTerminal; }
    const FocusedText &focus() const { return m_focus; }

private:
    friend class AccessibilityText;
    QCoro::Task<void> rebind();
    QCoro::Task<PutBackResult> pasteOverSelection(QString result);
    QCoro::Task<PutBackResult> writeIntoTarget(QString result);
    // Pastes the result, restoring the user's clipboard after the read only into an editable field
    // and, where `landed` can tell, only once the field shows the paste; none when the paste was
    // read, else how the put-back ended.
    QCoro::Task<std::optional<PutBackResult>> paste(QString result, bool editable,
                                                    std::function<bool()> landed);
    FieldID fieldID() const;

    AccessibilityText &m_owner;
    FocusedText m_focus;
    QString m_copied;
    std::optional<Target> m_target;
    bool m_isBound;
    QString m_label;
    bool m_inTerminal = false;
    // The gesture's snapshot, when the field it showed was not found again after the copy.
    std::optional<FocusedText> m_missed;
};

static_assert(TextAccess<AccessibilityText>);
