/*
 * Compares and searches user text in one comparable form: line endings are unified first, then
 * canonical composition is applied. A search finds offsets in that form, not in the caller's
 * strings, so callers get only a bool or a count from it. The occurrence count and the paste check
 * walk matches with the same helper, while the selection and new-text checks rest on sameText.
 */
#include "TovrikCore/text/TextMatch.h"

#include "TovrikCore/text/CharacterBoundary.h"

namespace TextMatch {

namespace {

// The comparable form: line endings made one, then canonical composition so that equivalent
// sequences have one spelling.
QString comparable(const QString &text)
{
    return normalizedLineEndings(text).normalized(QString::NormalizationForm_C);
}

// The first whole-character occurrence of `needle` in `haystack` at or after `from`, or -1.
qsizetype find(const QString &haystack, const QString &needle, qsizetype from)
{
    qsizetype at = haystack.indexOf(needle, from);
    while (at >= 0) {
        // Both ends must be boundaries: in "x", combining acute, "x", the needle "x" is refused at
        // 0 because the mark follows, and found at 2. Retrying one unit later keeps matches that
        // overlap a refused one.
        if (CharacterBoundary::isBoundary(haystack, at) &&
            CharacterBoundary::isBoundary(haystack, at + needle.size()))
            return at;
        at = haystack.indexOf(needle, at + 1);
    }
    return -1;
}

} // namespace

QString normalizedLineEndings(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    // Pairs go first; otherwise "a\r\nb" would end up with two line breaks.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

bool sameText(const QString &a, const QString &b)
{
    return comparable(a) == comparable(b);
}

int occurrenceCount(const QString &of, const QString &in)
{
    const QString needle = comparable(of);
    if (needle.isEmpty())
        return 0;
    const QString text = comparable(in);
    const qsizetype first = find(text, needle, 0);
    if (first < 0)
        return 0;
    // Stepping one character, not the needle's length, counts overlaps: "aa" in "aaa" matches at 0
    // and 1, giving 2.
    return find(text, needle, CharacterBoundary::next(text, first)) >= 0 ? 2 : 1;
}

bool pasteLanded(const QString &original, const QString &replacement, const QString &before,
                 const QString &after)
{
    const QString first = comparable(original);
    if (first.isEmpty())
        return false;
    const QString second = comparable(replacement);
    const QString was = comparable(before);
    const QString now = comparable(after);
    // Each occurrence is tried, since the paste may have hit a later one: "a b a" to "a b c" fails
    // at 0 and succeeds at 4.
    for (qsizetype at = find(was, first, 0); at >= 0;
         at = find(was, first, CharacterBoundary::next(was, at))) {
        if (was.left(at) + second + was.mid(at + first.size()) == now)
            return true;
    }
    return false;
}

bool sameSelection(const std::optional<TextSpan> &range, const std::optional<QString> &text,
                   const std::optional<TextSpan> &freshRange, const std::optional<QString> &freshText)
{
    // A stored range must match exactly, and suffices when no text was stored; without a range,
    // both texts are needed.
    if (range) {
        if (freshRange != range)
            return false;
        if (!text)
            return true;
        if (!freshText)
            return false;
        return sameText(*text, *freshText);
    }
    return text && freshText && sameText(*text, *freshText);
}

bool newTextLanded(const std::optional<QString> &found, const QString &old,
                   std::optional<qint64> lengthBefore, std::optional<qint64> lengthAfter,
                   const TextSpan &range, const QString &text)
{
    if (!found || !sameText(*found, text))
        return false;
    // A 10-unit field with 3 units replaced by 5 must now hold 12.
    if (lengthBefore && lengthAfter)
        return *lengthAfter == *lengthBefore + text.size() - range.length;
    // Without both lengths, a found text that could still be the old one proves nothing.
    return !old.startsWith(text) && !text.startsWith(old);
}

} // namespace TextMatch
