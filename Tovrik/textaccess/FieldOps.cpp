/*
 * Reads, selects and overwrites text in another application's field, and judges a write by reading
 * the field back, not by the answer the call gave. write() reads the text before, selects the
 * range, confirms the old text, replaces the selection and leaves the verdict to checkWrite().
 * Nothing is kept between calls, and a read the application does not answer gives an empty
 * optional.
 */
#include "Tovrik/textaccess/FieldOps.h"

#include "TovrikCore/runtime/StageTrace.h"
#include "TovrikCore/text/TextMatch.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFieldOps, "app.tovrik.Tovrik.rewrite")

namespace FieldOps {

bool looksLikeText(const AccessibleElement *element)
{
    if (!element)
        return true;
    // One sign is enough: a field that reports only a caret range, with no text role, still
    // passes.
    return element->selectedText().has_value() || element->selectedRange().has_value() ||
           element->hasTextRole() || element->editable() == Editable::yes;
}

std::optional<QRect> bounds(const AccessibleElement &element, TextSpan range)
{
    auto rect = element.rangeExtents(range);
    // A rectangle is refused only when both sides are missing: a caret of 0 by 18 passes, 0 by 0
    // does not.
    if (!rect || (rect->width() <= 0 && rect->height() <= 0))
        return std::nullopt;
    return rect;
}

std::optional<QString> string(const AccessibleElement &element, TextSpan range)
{
    if (auto text = element.text(range))
        return text;
    if (auto whole = element.text())
        return range.substring(*whole);
    return std::nullopt;
}

std::optional<QString> fieldText(const AccessibleElement &element)
{
    return element.text();
}

bool holds(const AccessibleElement &element, const QString &expected, TextSpan range)
{
    auto found = string(element, range);
    if (!found) {
        // The selected text may stand in for the range's text only while the selection is exactly
        // that range.
        if (element.selectedRange() != range)
            return false;
        found = element.selectedText();
        if (!found)
            return false;
    }
    return TextMatch::sameText(*found, expected);
}

bool select(AccessibleElement &element, TextSpan range)
{
    if (!element.select(range))
        return false;
    return element.selectedRange() == range;
}

WriteCheck write(AccessibleElement &element, const QString &text, TextSpan range, const QString &expected)
{
    const auto before = fieldText(element);
    if (!string(element, range))
        return WriteCheck::notTried;
    // Selecting comes before the comparison because holds() may need the selection to read the old
    // text, and replaceSelectedText() acts on whatever is selected.
    if (!select(element, range))
        return WriteCheck::notTried;
    if (!holds(element, expected, range))
        return WriteCheck::notTried;
    StageTrace::mark("checks before the write");
    const bool answeredOk = element.replaceSelectedText(text);
    StageTrace::mark("write");
    const auto judgement = checkWrite(element, range, text, expected, before);
    StageTrace::mark("read-back");
    if (!answeredOk && judgement != WriteCheck::unchanged)
        qCInfo(lcFieldOps, "Accessibility write answered %d and changed the text anyway", -1);
    return judgement;
}

WriteCheck checkWrite(const AccessibleElement &element, TextSpan range, const QString &text,
                      const QString &expected, const std::optional<QString> &before)
{
    const auto after = fieldText(element);
    if (before && after) {
        // Before "one two", range 4 with length 3 and text "six", the wanted whole is "one six".
        if (const auto wanted = range.replacing(*before, text)) {
            if (*after == *wanted)
                return WriteCheck::landed;
            return *after == *before ? WriteCheck::unchanged : WriteCheck::mismatch;
        }
    }
    // Without both whole texts, the new text is looked for at its own length: 5 units written at
    // 10 are read from 10 to 15, however long the old text was.
    const TextSpan written{range.location, qint64(text.size())};
    const auto lengthBefore = before ? std::optional<qint64>(before->size()) : std::nullopt;
    const auto lengthAfter = after ? std::optional<qint64>(after->size()) : std::nullopt;
    if (TextMatch::newTextLanded(string(element, written), expected, lengthBefore, lengthAfter, range, text))
        return WriteCheck::landed;
    return holds(element, expected, range) ? WriteCheck::unchanged : WriteCheck::mismatch;
}

} // namespace FieldOps
