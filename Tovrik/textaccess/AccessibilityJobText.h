#pragma once

#include "Tovrik/desktop/Accessibility.h"
#include "Tovrik/desktop/FrontApplication.h"
#include "Tovrik/desktop/TextAccess.h"
#include "Tovrik/textaccess/Clipboard.h"
#include "Tovrik/textaccess/FocusedText.h"
#include "Tovrik/textaccess/WriteMend.h"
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

// Whether a process has ended (the process table is the platform's); empty: never known.
using ProcessCheck = std::function<bool(qint32 pid)>;

// What the jobs of one AccessibilityText reach their fields through, all held by it: the desktop's
// accessibility, the clipboard, the front application, the book of jobs in flight per field and
// the process table.
struct TextJobParts
{
    Accessibility &accessibility;
    Clipboard &clipboard;
    const FrontApplication &front;
    JobBook<FieldID> &book;
    const ProcessCheck &processHasEnded;

    // The front application's process; none when no window is in front or it names none.
    std::optional<qint32> frontPid() const;
};

// The text of one job over accessibility: written in place where the job is tied to a native
// field whose text is still where it was, else pasted where the field is still focused and
// editable. Main thread only; it lives no longer than the AccessibilityText that made it.
class AccessibilityJobText : public JobText
{
public:
    struct Target
    {
        TextTarget field;
        JobBook<FieldID>::JobID id;
    };

    // What a job starts from: the snapshot taken after the copy and what was learnt making it.
    struct Start
    {
        FocusedText focus;
        QString copied;
        std::optional<Target> target; // a native field the job may write into
        bool isBound = false;         // the copy is the field's selection
        bool inTerminal = false;      // never typed into
        QString label;                // the application as the log names it
        // The gesture's snapshot, when the field it showed was not found again after the copy.
        std::optional<FocusedText> missed;
    };

    AccessibilityJobText(const TextJobParts &parts, Start start);
    // A target in the field of a snapshot with a selected range, entered in the book.
    static Target enter(JobBook<FieldID> &book, const FocusedText &fresh);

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
    // One write of a result over the target's range.
    struct Write
    {
        QString result;
        TextSpan range;
        QString expected;                   // the text the range must still hold
        std::optional<TextSpan> remembered; // the user's selection before the write
        std::optional<QString> before;      // the field's whole text before the write
    };

    QCoro::Task<void> rebind();
    QCoro::Task<PutBackResult> pasteOverSelection(QString result);
    QCoro::Task<PutBackResult> writeIntoTarget(QString result);

    // The phases of a write into the target, in order. First, the job's text must still be where
    // the job found it; none when it moved or changed.
    std::optional<Write> checkTarget(QString result) const;
    // Then the edit through accessibility; none when it was not made, and the paste is tried.
    std::optional<PutBackResult> writeInPlace(const Write &write);
    // Then the paste's ground: the field focused and editable, its range selected; false when the
    // result is kept on the clipboard instead.
    QCoro::Task<bool> selectForPaste(Write write);
    // Last, the paste and its check.
    QCoro::Task<PutBackResult> pasteIntoTarget(Write write);

    // The other jobs in the field follow a write that landed.
    void shiftOthers(const Write &write);
    void invalidateOthers();
    // A write or paste that changed the field wrongly: when it removed the job's text and put
    // nothing in, the result goes in once more or the old text goes back. Logged with the mismatch
    // line; `done` only when the result is in the field.
    PutBackResult mendMismatch(const char *how, const Write &write);
    // The elements that may hold the field's text now, the one focused now first.
    std::vector<ElementRef> fieldsNow() const;
    // Pastes the result, restoring the user's clipboard after the read only into an editable field
    // and, where `landed` can tell, only once the field shows the paste; none when the paste was
    // read, else how the put-back ended.
    QCoro::Task<std::optional<PutBackResult>> paste(QString result, bool editable,
                                                    std::function<bool()> landed);
    FieldID fieldID() const;

    const TextJobParts &m_parts;
    FocusedText m_focus;
    QString m_copied;
    std::optional<Target> m_target;
    bool m_isBound;
    QString m_label;
    bool m_inTerminal;
    std::optional<FocusedText> m_missed;
};
