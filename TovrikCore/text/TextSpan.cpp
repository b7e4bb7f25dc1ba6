/*
 * Cuts or replaces a span of a text, and works out where a span stands after another edit. The
 * first two operations check the span against the text they are given; the other two see only
 * numbers and validate nothing.
 */
#include "TovrikCore/text/TextSpan.h"

#include "TovrikCore/text/CharacterBoundary.h"

namespace {

// Whether the span lies inside `text` with both ends between two characters. Written so that
// no sum can overflow, whatever a field reported.
bool fitsWithBoundaries(const TextSpan &span, const QString &text)
{
    if (span.location < 0 || span.length < 0)
        return false;
    // Testing the location first keeps the subtraction from going negative: in 10 units, location
    // 8 leaves room for 2.
    if (span.location > text.size() || span.length > text.size() - span.location)
        return false;
    return CharacterBoundary::isBoundary(text, span.location) &&
           CharacterBoundary::isBoundary(text, span.end());
}

} // namespace

std::optional<QString> TextSpan::substring(const QString &in) const
{
    if (!fitsWithBoundaries(*this, in))
        return std::nullopt;
    return in.mid(location, length);
}

std::optional<QString> TextSpan::replacing(const QString &in, const QString &with) const
{
    if (!fitsWithBoundaries(*this, in))
        return std::nullopt;
    return in.left(location) + with + in.mid(end());
}

TextSpan TextSpan::adjusted(const TextSpan &afterReplacing, const QString &with) const
{
    const TextSpan &edit = afterReplacing;
    const qint64 newLength = with.size();
    // Equality comes first, or a caret at the insertion point would count as lying before the edit
    // and stay empty.
    if (*this == edit)
        return {location, newLength};
    if (edit.location >= end())
        return *this;
    // With {2, 3} replaced by 5 units, {7, 4} moves to {9, 4}.
    if (location >= edit.end())
        return {location + newLength - edit.length, length};
    return {edit.location + newLength, 0};
}

std::optional<TextSpan> TextSpan::shifted(const TextReplacement &by) const
{
    const TextSpan &edit = by.range;
    // Touching ends pass: {0, 2} stays put for an edit at 2.
    if (edit.location >= end())
        return *this;
    if (location >= edit.end())
        return TextSpan{location + by.delta(), length};
    return std::nullopt;
}
