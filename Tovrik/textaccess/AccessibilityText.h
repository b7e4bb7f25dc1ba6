#pragma once

#include "Tovrik/desktop/Accessibility.h"
#include "Tovrik/desktop/FrontApplication.h"
#include "Tovrik/desktop/TextAccess.h"
#include "Tovrik/textaccess/AccessibilityJobText.h"
#include "Tovrik/textaccess/Clipboard.h"
#include "Tovrik/textaccess/FocusedText.h"
#include "TovrikCore/text/JobBook.h"

// The front application's text through accessibility, and the book of jobs in flight per field
// that lets several jobs in one field move with each other's edits. Main thread only.
class AccessibilityText
{
public:
    using Tap = FocusedText;
    using Text = AccessibilityJobText;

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

    // Whether any job still holds a field (a job lets go of it when it closes).
    bool holdsFields() const { return !m_book.isEmpty(); }

private:
    QString label(qint32 pid) const;

    ProcessCheck m_processHasEnded;
    JobBook<FieldID> m_book;
    const TextJobParts m_parts;
    // The application whose last snapshot showed a terminal's screen focused; 0 for none.
    qint32 m_terminalPid = 0;
};

static_assert(TextAccess<AccessibilityText>);
