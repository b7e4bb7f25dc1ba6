/*
 * Puts a job's result back where its text was copied from and reports how that went. The put-back
 * first rules out terminals and copies that are not the field's selection, and looks again for a
 * field that was missed. A field entered in the job book is then verified, written through
 * accessibility, and pasted into only when the write changed nothing; without such a field the
 * result is pasted over the selection, if that has not moved. Other jobs may hold ranges in the
 * same booked field, so a landed edit shifts them and an unclear one invalidates them.
 */
#include "Tovrik/textaccess/AccessibilityJobText.h"

#include "Tovrik/textaccess/FieldOps.h"
#include "Tovrik/textaccess/RewriteLog.h"
#include "TovrikCore/text/TextMatch.h"

#include <utility>

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

// How long a field missed after the copy is looked for again at the put-back, and how often.
constexpr double rebindWait = 1.5;
// With a wait of 1.5 this allows about 30 further look-ups after the first (1.5 / 0.05).
// selectForPaste polls for focus with the same two values.
constexpr double rebindPoll = 0.05;

} // namespace

// A pid of 0 or less counts as no front application. Callers compare the result with a stored pid,
// and an empty optional never equals a value, so "unknown" reads as "not in front".
std::optional<qint32> TextJobParts::frontPid() const
{
    const auto app = front.front();
    if (!app || app->pid <= 0)
        return std::nullopt;
    return qint32(app->pid);
}

AccessibilityJobText::AccessibilityJobText(const TextJobParts &parts, Start start)
    : m_parts(parts), m_focus(std::move(start.focus)), m_copied(std::move(start.copied)),
      m_target(std::move(start.target)), m_isBound(start.isBound), m_label(std::move(start.label)),
      m_inTerminal(start.inTerminal), m_missed(std::move(start.missed))
{
}

// The caller must have checked that fresh has an element and a selected range, since both are
// dereferenced here. The id it returns stays in the book until release() finishes it.
AccessibilityJobText::Target AccessibilityJobText::enter(JobBook<FieldID> &book, const FocusedText &fresh)
{
    const FieldID field{fresh.pid, fresh.element};
    const auto id = book.begin(field, *fresh.selectedRange, FieldOps::fieldText(*fresh.element));
    return Target{TextTarget(fresh.pid, fresh.element), id};
}

FieldID AccessibilityJobText::fieldID() const
{
    return FieldID{m_target->field.pid, m_target->field.element};
}

// Without a target this is the frame remembered in m_focus, whichever application is in front.
// With one, the range comes from the book on each call, because other jobs' edits may have shifted
// it since the copy; there is no frame while another application is in front or when the book has
// no range.
std::optional<QRectF> AccessibilityJobText::anchorFrame() const
{
    if (!m_target)
        return m_focus.selectionFrame;
    if (m_parts.frontPid() != m_target->field.pid)
        return std::nullopt;
    const auto range = m_parts.book.range(m_target->id);
    if (!range)
        return std::nullopt;
    return m_target->field.anchorRect(*range, m_parts.accessibility.firstScreen());
}

bool AccessibilityJobText::isFieldFocused() const
{
    return m_target && m_target->field.isStillFocused(m_parts.accessibility, m_parts.frontPid());
}

bool AccessibilityJobText::hasEnded() const
{
    return m_parts.processHasEnded && m_parts.processHasEnded(m_focus.pid);
}

void AccessibilityJobText::release()
{
    if (m_target)
        m_parts.book.finish(m_target->id);
}

QCoro::Task<PutBackResult> AccessibilityJobText::putBack(QString result)
{
    if (m_inTerminal) {
        // A terminal's text is the running program's output: typing the result would feed it to
        // the program, not replace the selection.
        qCInfo(lcRewrite, "kept on the clipboard in %s: a terminal is never typed into",
               qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    }
    if (!m_isBound) {
        qCInfo(lcRewrite, "kept on the clipboard in %s: the copy is not the field's selection",
               qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    }
    // Has to come before the test of m_target, because a successful look-up may set it and so turn
    // a paste over the selection into a checked write.
    if (m_missed)
        co_await rebind();
    if (!m_target)
        co_return co_await pasteOverSelection(std::move(result));
    co_return co_await writeIntoTarget(std::move(result));
}

QCoro::Task<void> AccessibilityJobText::rebind()
{
    // Takes the missed field out of the member, so a later put-back does not search again.
    const FocusedText tap = *std::exchange(m_missed, std::nullopt);
    // The application answers again once this program has served its clipboard reads, which needs
    // the event loop: the look-ups wait in between instead of following each other at once.
    Scheduler &scheduler = m_parts.clipboard.scheduler();
    const double deadline = scheduler.clock().continuous() + rebindWait;
    FocusedText fresh = FocusedText::take(m_parts.accessibility, tap.pid);
    while (!fresh.element && scheduler.clock().continuous() < deadline) {
        co_await scheduler.sleep(rebindPoll);
        fresh = FocusedText::take(m_parts.accessibility, tap.pid);
    }
    // Giving up leaves m_focus as it was, and pasteOverSelection then decides from that. A
    // selection whose text cannot be read is let through; text that can be read must match the
    // copy.
    if (!fresh.element || fresh.differs(tap) ||
        (fresh.selectedText && !TextMatch::sameText(*fresh.selectedText, m_copied)))
        co_return;
    // Only native text with a known range gets a book entry; any other field found here goes on to
    // pasteOverSelection. The entry is made before fresh is moved into m_focus, which would leave
    // it empty.
    if (fresh.isNativeText && fresh.selectedRange) {
        m_target = enter(m_parts.book, fresh);
    }
    m_focus = std::move(fresh);
}

QCoro::Task<PutBackResult> AccessibilityJobText::pasteOverSelection(QString result)
{
    const FocusedText fresh = FocusedText::take(m_parts.accessibility, m_focus.pid);
    if (!m_focus.element) {
        qCInfo(lcRewrite, "kept on the clipboard in %s: no text field found", qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    }
    // Only a definite "no" refuses. A field that may or may not be editable goes on, but paste()
    // then takes no clipboard snapshot for it.
    if (m_parts.frontPid() != m_focus.pid || !m_focus.sameSelection(fresh) ||
        m_focus.isEditable == Editable::no) {
        qCInfo(lcRewrite, "kept on the clipboard in %s: the selection moved", qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    }
    std::optional<QString> before;
    if (fresh.element)
        before = FieldOps::fieldText(*fresh.element);
    // Browsers update a field's accessible text a moment after they handled the paste, on a busy
    // machine seconds after, and not always in one step (the selection may show deleted before the
    // pasted text is in): the paste waits for the text it should make.
    std::function<bool()> landed;
    if (fresh.element && before && m_focus.selectedText) {
        // result and before are captured by reference: they live in this coroutine's frame, which
        // stays suspended until paste() has finished. Neither may change before then.
        landed = [&, element = fresh.element, selected = *m_focus.selectedText] {
            const std::optional<QString> now = FieldOps::fieldText(*element);
            return now && TextMatch::pasteLanded(selected, result, *before, *now);
        };
    }
    if (const std::optional<PutBackResult> ended =
            co_await paste(result, m_focus.isEditable == Editable::yes, std::move(landed)))
        co_return *ended;
    std::optional<QString> after;
    if (fresh.element)
        after = FieldOps::fieldText(*fresh.element);
    // Without all three texts there is nothing to compare, so the paste counts as done on the
    // clipboard's word alone.
    if (!before || !m_focus.selectedText || !after) {
        qCInfo(lcRewrite, "pasted in %s over the selection (the field's text cannot be read to check it)",
               qUtf8Printable(m_label));
        co_return PutBackResult::done;
    }
    if (TextMatch::pasteLanded(*m_focus.selectedText, result, *before, *after)) {
        qCInfo(lcRewrite, "pasted in %s over the selection", qUtf8Printable(m_label));
        co_return PutBackResult::done;
    }
    // A browser may put a new accessible object in the field's place as it takes the paste: the
    // element focused now is read too before the paste is called a mismatch.
    const FocusedText focusedNow = FocusedText::take(m_parts.accessibility, m_focus.pid);
    if (focusedNow.element) {
        if (const std::optional<QString> now = FieldOps::fieldText(*focusedNow.element);
            now && TextMatch::pasteLanded(*m_focus.selectedText, result, *before, *now)) {
            qCInfo(lcRewrite, "pasted in %s over the selection", qUtf8Printable(m_label));
            co_return PutBackResult::done;
        }
    }
    // Only lengths are logged, not the text. Had 5 characters in a field of 20 been replaced by 8,
    // the line would read "selection length 5 to 8, field length 20 to 23"; another final length
    // shows how far the field is off.
    const QString detail = QStringLiteral("selection length ") + number(m_focus.selectedText->size()) +
                           QStringLiteral(" to ") + number(result.size()) +
                           QStringLiteral(", field length ") + number(before->size()) +
                           QStringLiteral(" to ") + number(after->size());
    qCCritical(lcRewrite, "%s mismatch in %s: %s", "paste over the selection", qUtf8Printable(m_label),
               qUtf8Printable(detail));
    co_return PutBackResult::mismatch;
}

QCoro::Task<PutBackResult> AccessibilityJobText::writeIntoTarget(QString result)
{
    const std::optional<Write> write = checkTarget(std::move(result));
    if (!write) {
        qCInfo(lcRewrite, "kept on the clipboard in %s: the text moved or changed", qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    }
    // An empty answer means the field was left unchanged, which is why a paste may follow. After a
    // landed or mismatched write, pasting could put the result in twice.
    if (const std::optional<PutBackResult> written = writeInPlace(*write))
        co_return *written;
    if (!co_await selectForPaste(*write))
        co_return PutBackResult::kept;
    co_return co_await pasteIntoTarget(*write);
}

std::optional<AccessibilityJobText::Write> AccessibilityJobText::checkTarget(QString result) const
{
    AccessibleElement &element = *m_target->field.element;
    // What the field itself reported as selected is preferred, and the copied text stands in when
    // that could not be read.
    const QString expected = m_focus.selectedText.value_or(m_copied);
    const auto range = m_parts.book.range(m_target->id);
    const std::optional<QString> before = FieldOps::fieldText(element);
    // Both the book's check and a direct look at the element must agree before anything is edited.
    // The write then carries the selection as it is now, which may be elsewhere than the range, so
    // that it can be put back afterwards.
    if (!range || !m_parts.book.verify(m_target->id, before, expected) ||
        !FieldOps::holds(element, expected, *range))
        return std::nullopt;
    return Write{std::move(result), *range, expected, element.selectedRange(), before};
}

std::optional<PutBackResult> AccessibilityJobText::writeInPlace(const Write &write)
{
    AccessibleElement &element = *m_target->field.element;
    switch (FieldOps::write(element, write.result, write.range, write.expected)) {
    case WriteCheck::landed:
        // The other jobs' ranges are moved only here, once the write is seen to have landed; for
        // an unchanged field they still hold as they are.
        shiftOthers(write);
        if (write.remembered)
            FieldOps::select(element, write.remembered->adjusted(write.range, write.result));
        qCInfo(lcRewrite, "written in %s through accessibility", qUtf8Printable(m_label));
        return PutBackResult::done;
    case WriteCheck::mismatch:
        return mendMismatch("Accessibility write", write);
    case WriteCheck::unchanged:
    case WriteCheck::notTried:
        break;
    }
    return std::nullopt;
}

// The write is taken by value because the coroutine can be suspended in the sleep and has to own
// what it uses afterwards.
QCoro::Task<bool> AccessibilityJobText::selectForPaste(Write write)
{
    AccessibleElement &element = *m_target->field.element;
    // A busy application (Qt Quick reading the clipboard the copy gave back) may not answer the
    // focus look-up at once: while its window stays in front it is asked again for a moment before
    // the paste is given up.
    Scheduler &scheduler = m_parts.clipboard.scheduler();
    const double focusDeadline = scheduler.clock().continuous() + rebindWait;
    bool focused = m_target->field.isStillFocused(m_parts.accessibility, m_parts.frontPid());
    while (!focused && m_parts.frontPid() == m_target->field.pid &&
           scheduler.clock().continuous() < focusDeadline) {
        // A sleep that reports false ends the waiting early, and the last focus answer stands.
        if (!co_await scheduler.sleep(rebindPoll))
            break;
        focused = m_target->field.isStillFocused(m_parts.accessibility, m_parts.frontPid());
    }
    bool mayPaste = focused && element.editable() != Editable::no;
    // A failed select does not matter when the selection was on the range already; otherwise a
    // paste would land somewhere else.
    if (mayPaste && !FieldOps::select(element, write.range))
        mayPaste = write.remembered == write.range; // the selection already is the range
    // Checked last because the field's text may have changed while focus was awaited, and the
    // paste replaces whatever is selected.
    mayPaste = mayPaste && FieldOps::holds(element, write.expected, write.range);
    if (!mayPaste) {
        // Gives the person's own selection back when the paste is given up. If it equalled the
        // range, there is nothing to restore.
        if (write.remembered && *write.remembered != write.range)
            FieldOps::select(element, *write.remembered);
        qCInfo(lcRewrite, "kept on the clipboard in %s: no Accessibility edit, no paste",
               qUtf8Printable(m_label));
    }
    co_return mayPaste;
}

QCoro::Task<PutBackResult> AccessibilityJobText::pasteIntoTarget(Write write)
{
    AccessibleElement &element = *m_target->field.element;
    // Read anew, because time may have passed in selectForPaste since checkTarget, and the
    // comparison needs the text just before the paste.
    write.before = FieldOps::fieldText(element);
    const auto &before = write.before;
    // Settled before the paste, as it decides both whether paste() can wait for the text and
    // whether the outcome can be checked afterwards.
    const bool rangeReadable = FieldOps::string(element, write.range).has_value();
    // Qt Quick updates its accessible text a moment after the paste: the paste waits for it.
    std::function<bool()> landed;
    if (rangeReadable) {
        landed = [&] {
            return FieldOps::checkWrite(element, write.range, write.result, write.expected, before) ==
                   WriteCheck::landed;
        };
    }
    if (const std::optional<PutBackResult> ended =
            co_await paste(write.result, element.editable() == Editable::yes, std::move(landed)))
        co_return *ended;
    if (!rangeReadable) {
        // The paste went in but its effect cannot be seen, so shifting the other ranges would be a
        // guess.
        invalidateOthers();
        qCInfo(lcRewrite, "pasted in %s (the field's text cannot be read to check it)",
               qUtf8Printable(m_label));
        co_return PutBackResult::done;
    }
    switch (FieldOps::checkWrite(element, write.range, write.result, write.expected, before)) {
    case WriteCheck::landed: {
        shiftOthers(write);
        // Where a paste leaves the caret: a range at 10 replaced by 8 characters gives 18, with
        // length 0. The remembered selection is restored only if the caret is still there;
        // anywhere else, it has been moved since and is left alone.
        const TextSpan caretAfter{write.range.location + write.result.size(), 0};
        if (write.remembered && element.selectedRange() == caretAfter)
            FieldOps::select(element, write.remembered->adjusted(write.range, write.result));
        qCInfo(lcRewrite, "pasted in %s, the field has no accessible edit", qUtf8Printable(m_label));
        co_return PutBackResult::done;
    }
    case WriteCheck::unchanged:
        qCInfo(lcRewrite, "kept on the clipboard in %s: the paste changed nothing", qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    case WriteCheck::mismatch:
    case WriteCheck::notTried:
        co_return mendMismatch("paste", write);
    }
    co_return PutBackResult::kept;
}

// Call only once the edit is known to have landed, since the range and the result are taken as
// what really happened to the field. For an uncertain edit use invalidateOthers().
void AccessibilityJobText::shiftOthers(const Write &write)
{
    m_parts.book.shiftOthers(m_target->id, fieldID(), write.range, write.result);
}

void AccessibilityJobText::invalidateOthers()
{
    m_parts.book.invalidateOthers(m_target->id, fieldID());
}

PutBackResult AccessibilityJobText::mendMismatch(const char *how, const Write &write)
{
    // The line tells the field as the failed edit left it, before anything is mended.
    const auto now = FieldOps::fieldText(*m_target->field.element);
    // A length of -1 means the field could not be read. Replacing 5 characters at 10 by 8 begins
    // the line with "range 10 length 5 to 8".
    QString detail = QStringLiteral("range ") + number(write.range.location) + QStringLiteral(" length ") +
                     number(write.range.length) + QStringLiteral(" to ") + number(write.result.size()) +
                     QStringLiteral(", field length now ") + number(now ? now->size() : -1);
    // The fields are passed as a function, not a list, so that a look-up made during the mending
    // finds the elements of that moment.
    const WriteMend mend =
        mendLostWrite([this] { return fieldsNow(); }, write.range, write.result, write.before);
    if (mend != WriteMend::notLost)
        detail += QStringLiteral("; ") + QLatin1String(writeMendText(mend));
    qCCritical(lcRewrite, "%s mismatch in %s: %s", how, qUtf8Printable(m_label), qUtf8Printable(detail));
    // Whatever the field went through, the other jobs' ranges in it can no longer be trusted.
    invalidateOthers();
    // Only a retry that wrote the result counts as done. With any other outcome the result is not
    // in the field as intended, even if something was mended.
    return mend == WriteMend::writtenOnRetry ? PutBackResult::done : PutBackResult::mismatch;
}

// Returns one or two elements. The focused one comes first when it is a different object, since an
// application may have replaced the field while taking the edit; the element written to is always
// last. Focus is asked about only while the field's application is in front.
std::vector<ElementRef> AccessibilityJobText::fieldsNow() const
{
    const ElementRef &written = m_target->field.element;
    std::vector<ElementRef> fields;
    if (m_parts.frontPid() == m_target->field.pid) {
        if (ElementRef focused = m_parts.accessibility.focusedElement(m_target->field.pid);
            focused && !focused->sameElement(*written))
            fields.push_back(std::move(focused));
    }
    fields.push_back(written);
    return fields;
}

// An empty answer means the paste was read, and the caller still has to check the field. A value
// is final: either the application never read the clipboard, or a newer copy took the result's
// place there.
QCoro::Task<std::optional<PutBackResult>> AccessibilityJobText::paste(QString result, bool editable,
                                                                      std::function<bool()> landed)
{
    std::optional<Clipboard::Snapshot> snapshot;
    if (editable)
        snapshot = m_parts.clipboard.snapshot();
    const PasteOutcome outcome =
        co_await m_parts.clipboard.paste(result, std::move(snapshot), std::move(landed));
    switch (outcome) {
    case PasteOutcome::notPasted:
        qCInfo(lcRewrite, "kept on the clipboard in %s: the app never read the paste",
               qUtf8Printable(m_label));
        co_return PutBackResult::unread;
    case PasteOutcome::newerCopy:
        qCInfo(lcRewrite, "not pasted in %s: a newer copy replaced the paste", qUtf8Printable(m_label));
        co_return PutBackResult::newerCopy;
    case PasteOutcome::pasted:
        break;
    }
    co_return std::nullopt;
}
