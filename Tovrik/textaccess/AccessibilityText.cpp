#include "Tovrik/textaccess/AccessibilityText.h"

#include "Tovrik/textaccess/FieldOps.h"
#include "Tovrik/textaccess/RewriteLog.h"
#include "TovrikCore/text/TextMatch.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

// How long a field missed after the copy is looked for again at the put-back, and how often.
constexpr double rebindWait = 1.5;
constexpr double rebindPoll = 0.05;

} // namespace

AccessibilityText::AccessibilityText(Accessibility &accessibility, Clipboard &clipboard,
                                     const FrontApplication &front, ProcessCheck processHasEnded)
    : m_accessibility(accessibility), m_clipboard(clipboard), m_front(front),
      m_processHasEnded(std::move(processHasEnded))
{
    // The copy of a terminal takes no key; a terminal not named by its desktop entry is told by
    // the role of its focused element, as the gesture's snapshot saw it a moment before.
    m_clipboard.setTerminalTest([this](qint32 pid) { return m_terminalPid == pid; });
}

AccessibilityText::~AccessibilityText()
{
    m_clipboard.setTerminalTest({});
}

std::optional<qint32> AccessibilityText::frontPid() const
{
    const auto front = m_front.front();
    if (!front || front->pid <= 0)
        return std::nullopt;
    return qint32(front->pid);
}

QString AccessibilityText::label(qint32 pid) const
{
    const auto front = m_front.front();
    if (front && front->pid == pid && !front->identifier.isEmpty())
        return front->identifier;
    return QStringLiteral("pid ") + number(pid);
}

std::optional<FocusedText> AccessibilityText::focusedText()
{
    // A gesture without a field shows nothing and starts no job; the log is the one place that
    // tells the user (or a bug report) why nothing happened.
    const auto pid = frontPid();
    if (!pid) {
        qCInfo(lcRewrite, "no job: no window in front, or it does not say which process it belongs to");
        return std::nullopt;
    }
    if (*pid == QCoreApplication::applicationPid()) {
        qCInfo(lcRewrite, "no job: the gesture was made in this program's own window");
        return std::nullopt;
    }
    FocusedText snapshot = FocusedText::take(m_accessibility, *pid);
    m_terminalPid = snapshot.element && snapshot.element->isTerminal() ? *pid : 0;
    if (!FieldOps::looksLikeText(snapshot.element.get()) && !m_terminalPid) {
        QString role = snapshot.element->roleName();
        if (role.isEmpty())
            role = QStringLiteral("role unknown");
        qCInfo(lcRewrite, "no job in %s: no text field found, its focused object (%s) holds no text",
               qUtf8Printable(label(*pid)), qUtf8Printable(role));
        return std::nullopt;
    }
    return snapshot;
}

QCoro::Task<bool> AccessibilityText::frontAppHasTextFocus()
{
    const auto pid = frontPid();
    if (!pid || *pid == QCoreApplication::applicationPid())
        co_return false;
    const ElementRef element = m_accessibility.focusedElement(*pid);
    co_return element &&FieldOps::looksLikeText(element.get());
}

bool AccessibilityText::isStillFocused(const FocusedText &tap)
{
    return tap.isStillFocused(m_accessibility, frontPid());
}

FocusedText AccessibilityText::freshSnapshot(const FocusedText &earlier)
{
    return FocusedText::take(m_accessibility, earlier.pid);
}

std::shared_ptr<AccessibilityJobText> AccessibilityText::job(const FocusedText &tap, const QString &copied)
{
    FocusedText fresh = FocusedText::takeForBinding(m_accessibility, tap);
    const bool isBound =
        !fresh.differs(tap) && (!fresh.selectedText || TextMatch::sameText(*fresh.selectedText, copied));
    std::optional<AccessibilityJobText::Target> target;
    if (isBound && fresh.isNativeText && fresh.element && fresh.selectedRange) {
        const FieldID field{fresh.pid, fresh.element};
        const auto id = book.begin(field, *fresh.selectedRange, FieldOps::fieldText(*fresh.element));
        target = AccessibilityJobText::Target{TextTarget(fresh.pid, fresh.element), id};
    }
    const QString appLabel = label(tap.pid);
    const auto front = m_front.front();
    const bool inTerminal = (front && front->pid == tap.pid && front->isTerminal) ||
                            m_terminalPid == tap.pid || (fresh.element && fresh.element->isTerminal());
    if (inTerminal)
        target.reset(); // never written into: see putBack
    // A bound field reads its editable state at the write and anchors the chip on its own range;
    // only a job without one uses the snapshot's.
    if (!target)
        fresh.completeUnbound(m_accessibility);
    const bool missed = !fresh.element && tap.element;
    auto text = std::make_shared<AccessibilityJobText>(*this, std::move(fresh), copied, std::move(target),
                                                       isBound, appLabel);
    text->m_inTerminal = inTerminal;
    // The field was seen at the gesture but not after the copy: its application was still busy
    // reading the clipboard the copy had just given back (Qt Quick does that on every change). It
    // is looked for again at the put-back.
    if (missed)
        text->m_missed = tap;
    return text;
}

AccessibilityJobText::AccessibilityJobText(AccessibilityText &owner, FocusedText focus, QString copied,
                                           std::optional<Target> target, bool isBound, QString label)
    : m_owner(owner), m_focus(std::move(focus)), m_copied(std::move(copied)), m_target(std::move(target)),
      m_isBound(isBound), m_label(std::move(label))
{
}

FieldID AccessibilityJobText::fieldID() const
{
    return FieldID{m_target->field.pid, m_target->field.element};
}

std::optional<QRectF> AccessibilityJobText::anchorFrame() const
{
    if (!m_target)
        return m_focus.selectionFrame;
    if (m_owner.frontPid() != m_target->field.pid)
        return std::nullopt;
    const auto range = m_owner.book.range(m_target->id);
    if (!range)
        return std::nullopt;
    return m_target->field.anchorRect(*range, m_owner.m_accessibility.firstScreen());
}

bool AccessibilityJobText::isFieldFocused() const
{
    return m_target && m_target->field.isStillFocused(m_owner.m_accessibility, m_owner.frontPid());
}

bool AccessibilityJobText::hasEnded() const
{
    return m_owner.m_processHasEnded && m_owner.m_processHasEnded(m_focus.pid);
}

void AccessibilityJobText::release()
{
    if (m_target)
        m_owner.book.finish(m_target->id);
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
    if (m_missed)
        co_await rebind();
    if (!m_target)
        co_return co_await pasteOverSelection(std::move(result));
    co_return co_await writeIntoTarget(std::move(result));
}

QCoro::Task<void> AccessibilityJobText::rebind()
{
    const FocusedText tap = *std::exchange(m_missed, std::nullopt);
    // The application answers again once this program has served its clipboard reads, which needs
    // the event loop: the look-ups wait in between instead of following each other at once.
    Scheduler &scheduler = m_owner.m_clipboard.scheduler();
    const double deadline = scheduler.clock().continuous() + rebindWait;
    FocusedText fresh = m_owner.freshSnapshot(tap);
    while (!fresh.element && scheduler.clock().continuous() < deadline) {
        co_await scheduler.sleep(rebindPoll);
        fresh = m_owner.freshSnapshot(tap);
    }
    if (!fresh.element || fresh.differs(tap) ||
        (fresh.selectedText && !TextMatch::sameText(*fresh.selectedText, m_copied)))
        co_return;
    if (fresh.isNativeText && fresh.selectedRange) {
        const FieldID field{fresh.pid, fresh.element};
        const auto id = m_owner.book.begin(field, *fresh.selectedRange, FieldOps::fieldText(*fresh.element));
        m_target = Target{TextTarget(fresh.pid, fresh.element), id};
    }
    m_focus = std::move(fresh);
}

QCoro::Task<PutBackResult> AccessibilityJobText::pasteOverSelection(QString result)
{
    const FocusedText fresh = m_owner.freshSnapshot(m_focus);
    if (!m_focus.element) {
        qCInfo(lcRewrite, "kept on the clipboard in %s: no text field found", qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    }
    if (m_owner.frontPid() != m_focus.pid || !m_focus.sameSelection(fresh) ||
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
    const FocusedText focusedNow = m_owner.freshSnapshot(m_focus);
    if (focusedNow.element) {
        if (const std::optional<QString> now = FieldOps::fieldText(*focusedNow.element);
            now && TextMatch::pasteLanded(*m_focus.selectedText, result, *before, *now)) {
            qCInfo(lcRewrite, "pasted in %s over the selection", qUtf8Printable(m_label));
            co_return PutBackResult::done;
        }
    }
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
    AccessibleElement &element = *m_target->field.element;
    JobBook<FieldID> &book = m_owner.book;
    const QString expected = m_focus.selectedText.value_or(m_copied);
    const auto range = book.range(m_target->id);
    if (!range || !book.verify(m_target->id, FieldOps::fieldText(element), expected) ||
        !FieldOps::holds(element, expected, *range)) {
        qCInfo(lcRewrite, "kept on the clipboard in %s: the text moved or changed", qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    }
    const std::optional<TextSpan> remembered = element.selectedRange();
    auto logMismatch = [&](const char *how) {
        const auto now = FieldOps::fieldText(element);
        const QString detail = QStringLiteral("range ") + number(range->location) +
                               QStringLiteral(" length ") + number(range->length) + QStringLiteral(" to ") +
                               number(result.size()) + QStringLiteral(", field length now ") +
                               number(now ? now->size() : -1);
        qCCritical(lcRewrite, "%s mismatch in %s: %s", how, qUtf8Printable(m_label), qUtf8Printable(detail));
    };

    switch (FieldOps::write(element, result, *range, expected)) {
    case WriteCheck::landed:
        book.shiftOthers(m_target->id, fieldID(), *range, result);
        if (remembered)
            FieldOps::select(element, remembered->adjusted(*range, result));
        qCInfo(lcRewrite, "written in %s through accessibility", qUtf8Printable(m_label));
        co_return PutBackResult::done;
    case WriteCheck::mismatch:
        logMismatch("Accessibility write");
        book.invalidateOthers(m_target->id, fieldID());
        co_return PutBackResult::mismatch;
    case WriteCheck::unchanged:
    case WriteCheck::notTried:
        break;
    }

    // A busy application (Qt Quick reading the clipboard the copy gave back) may not answer the
    // focus look-up at once: while its window stays in front it is asked again for a moment before
    // the paste is given up.
    Scheduler &scheduler = m_owner.m_clipboard.scheduler();
    const double focusDeadline = scheduler.clock().continuous() + rebindWait;
    bool focused = m_target->field.isStillFocused(m_owner.m_accessibility, m_owner.frontPid());
    while (!focused && m_owner.frontPid() == m_target->field.pid &&
           scheduler.clock().continuous() < focusDeadline) {
        if (!co_await scheduler.sleep(rebindPoll))
            break;
        focused = m_target->field.isStillFocused(m_owner.m_accessibility, m_owner.frontPid());
    }
    bool mayPaste = focused && element.editable() != Editable::no;
    if (mayPaste && !FieldOps::select(element, *range))
        mayPaste = remembered == range; // the selection already is the range
    mayPaste = mayPaste && FieldOps::holds(element, expected, *range);
    if (!mayPaste) {
        if (remembered && *remembered != *range)
            FieldOps::select(element, *remembered);
        qCInfo(lcRewrite, "kept on the clipboard in %s: no Accessibility edit, no paste",
               qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    }

    const auto before = FieldOps::fieldText(element);
    const bool rangeReadable = FieldOps::string(element, *range).has_value();
    // Qt Quick updates its accessible text a moment after the paste: the paste waits for it.
    std::function<bool()> landed;
    if (rangeReadable) {
        landed = [&] {
            return FieldOps::checkWrite(element, *range, result, expected, before) == WriteCheck::landed;
        };
    }
    if (const std::optional<PutBackResult> ended =
            co_await paste(result, element.editable() == Editable::yes, std::move(landed)))
        co_return *ended;
    if (!rangeReadable) {
        book.invalidateOthers(m_target->id, fieldID());
        qCInfo(lcRewrite, "pasted in %s (the field's text cannot be read to check it)",
               qUtf8Printable(m_label));
        co_return PutBackResult::done;
    }
    switch (FieldOps::checkWrite(element, *range, result, expected, before)) {
    case WriteCheck::landed: {
        book.shiftOthers(m_target->id, fieldID(), *range, result);
        const TextSpan caretAfter{range->location + result.size(), 0};
        if (remembered && element.selectedRange() == caretAfter)
            FieldOps::select(element, remembered->adjusted(*range, result));
        qCInfo(lcRewrite, "pasted in %s, the field has no accessible edit", qUtf8Printable(m_label));
        co_return PutBackResult::done;
    }
    case WriteCheck::unchanged:
        qCInfo(lcRewrite, "kept on the clipboard in %s: the paste changed nothing", qUtf8Printable(m_label));
        co_return PutBackResult::kept;
    case WriteCheck::mismatch:
    case WriteCheck::notTried:
        logMismatch("paste");
        book.invalidateOthers(m_target->id, fieldID());
        co_return PutBackResult::mismatch;
    }
    co_return PutBackResult::kept;
}

QCoro::Task<std::optional<PutBackResult>> AccessibilityJobText::paste(QString result, bool editable,
                                                                      std::function<bool()> landed)
{
    std::optional<Clipboard::Snapshot> snapshot;
    if (editable)
        snapshot = m_owner.m_clipboard.snapshot();
    const PasteOutcome outcome =
        co_await m_owner.m_clipboard.paste(result, std::move(snapshot), std::move(landed));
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
