/*
 * Finds where user-visible characters begin and end, and splits white space off the ends of a
 * text. Offsets and lengths count UTF-16 units, while white space is judged by whole code points,
 * so the two scans join surrogate pairs first. The trimming functions share those scans, and a
 * text of white space alone is treated as all leading.
 */
#include "TovrikCore/text/CharacterBoundary.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace CharacterBoundary {

bool isBoundary(const QString &text, qint64 offset)
{
    if (offset < 0 || offset > text.size())
        return false;
    // Both ends count as boundaries, so offset 0 of an empty text does too.
    if (offset == 0 || offset == text.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    return finder.isAtBoundary();
}

qint64 next(const QString &text, qint64 offset)
{
    if (offset >= text.size())
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // A negative offset searches from the start; one inside a cluster moves to that cluster's end.
    finder.setPosition(std::max<qint64>(offset, 0));
    const qint64 found = finder.toNextBoundary();
    return found < 0 ? text.size() : found;
}

bool isWhiteSpace(char32_t codePoint)
{
    return u_isUWhiteSpace(UChar32(codePoint));
}

namespace {

// Length in UTF-16 units of the white space at the start of `text`.
qsizetype leadingLength(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t cp = text[i].unicode();
        qsizetype width = 1;
        // An unpaired surrogate is tested as it stands and, not being white space, ends the run.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (!isWhiteSpace(cp))
            break;
        i += width;
    }
    return i;
}

// Walks back from the end, so a pair is met low half first.
qsizetype trailingLength(QStringView text)
{
    qsizetype i = text.size();
    while (i > 0) {
        char32_t cp = text[i - 1].unicode();
        qsizetype width = 1;
        if (QChar::isLowSurrogate(cp) && i >= 2 && text[i - 2].isHighSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i - 2], text[i - 1]);
            width = 2;
        }
        if (!isWhiteSpace(cp))
            break;
        i -= width;
    }
    return text.size() - i;
}

} // namespace

QString leadingWhiteSpace(const QString &text)
{
    return text.left(leadingLength(text));
}

QString trailingWhiteSpace(const QString &text)
{
    const qsizetype lead = leadingLength(text);
    if (lead == text.size())
        return QString(); // all white space: it counts as leading only
    return text.right(trailingLength(text));
}

QString trimmedWhiteSpace(const QString &text)
{
    const qsizetype lead = leadingLength(text);
    // Both runs would cover the same characters here: for three spaces the length below would be 3
    // - 3 - 3 = -3.
    if (lead == text.size())
        return QString();
    // Two spaces, "ab" and one space: lead 2, trailing 1, so 5 - 2 - 1 = 2 units are kept from
    // offset 2.
    return text.mid(lead, text.size() - lead - trailingLength(text));
}

} // namespace CharacterBoundary
