#include "Tovrik/textaccess/AccessibilityText.h"

#include "Tovrik/textaccess/FieldOps.h"
#include "Tovrik/textaccess/RewriteLog.h"
#include "TovrikCore/text/TextMatch.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

AccessibilityText::AccessibilityText(Accessibility &accessibility, Clipboard &clipboard,
                                     const FrontApplication &front, ProcessCheck processHasEnded)
    : m_processHasEnded(std::move(processHasEnded)), m_parts{accessibility, clipboard, front, m_book,
                                                             m_processHasEnded}
{
    // The copy of a terminal takes no key; a terminal not named by its desktop entry is told by
    // the role of its focused element, as the gesture's snapshot saw it a moment before.
    m_parts.clipboard.setTerminalTest([this](qint32 pid) { return m_terminalPid == pid; });
}

AccessibilityText::~AccessibilityText()
{
    m_parts.clipboard.setTerminalTest({});
}

QString AccessibilityText::label(qint32 pid) const
{
    const auto front = m_parts.front.front();
    if (front && front->pid == pid && !front->identifier.isEmpty())
        return front->identifier;
    return QStringLiteral("pid ") + QString::number(pid);
}

std::optional<FocusedText> AccessibilityText::focusedText()
{
    // A gesture without a field shows nothing and starts no job; the log is the one place that
    // tells the user (or a bug report) why nothing happened.
    const auto pid = m_parts.frontPid();
    if (!pid) {
        qCInfo(lcRewrite, "no job: no window in front, or it does not say which process it belongs to");
        return std::nullopt;
    }
    if (*pid == QCoreApplication::applicationPid()) {
        qCInfo(lcRewrite, "no job: the gesture was made in this program's own window");
        return std::nullopt;
    }
    FocusedText snapshot = FocusedText::take(m_parts.accessibility, *pid);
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
    const auto pid = m_parts.frontPid();
    if (!pid || *pid == QCoreApplication::applicationPid())
        co_return false;
    const ElementRef element = m_parts.accessibility.focusedElement(*pid);
    co_return element &&FieldOps::looksLikeText(element.get());
}

bool AccessibilityText::isStillFocused(const FocusedText &tap)
{
    return tap.isStillFocused(m_parts.accessibility, m_parts.frontPid());
}

std::shared_ptr<AccessibilityJobText> AccessibilityText::job(const FocusedText &tap, const QString &copied)
{
    FocusedText fresh = FocusedText::takeForBinding(m_parts.accessibility, tap);
    AccessibilityJobText::Start start;
    start.copied = copied;
    start.isBound =
        !fresh.differs(tap) && (!fresh.selectedText || TextMatch::sameText(*fresh.selectedText, copied));
    start.label = label(tap.pid);
    const auto front = m_parts.front.front();
    start.inTerminal = (front && front->pid == tap.pid && front->isTerminal) || m_terminalPid == tap.pid ||
                       (fresh.element && fresh.element->isTerminal());
    // A terminal is never written into (see putBack), so it holds no place in the book.
    if (start.isBound && !start.inTerminal && fresh.isNativeText && fresh.element && fresh.selectedRange)
        start.target = AccessibilityJobText::enter(m_book, fresh);
    // A bound field reads its editable state at the write and anchors the chip on its own range;
    // only a job without one uses the snapshot's.
    if (!start.target)
        fresh.completeUnbound(m_parts.accessibility);
    // The field was seen at the gesture but not after the copy: its application was still busy
    // reading the clipboard the copy had just given back (Qt Quick does that on every change). It
    // is looked for again at the put-back.
    if (!fresh.element && tap.element)
        start.missed = tap;
    start.focus = std::move(fresh);
    return std::make_shared<AccessibilityJobText>(m_parts, std::move(start));
}
