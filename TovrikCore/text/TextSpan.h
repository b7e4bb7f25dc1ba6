#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

struct TextReplacement;

// A range in a text, counted in UTF-16 code units (the unit of accessibility text ranges).
struct TextSpan
{
    qint64 location = 0;
    qint64 length = 0;

    qint64 end() const { return location + length; }

    // The text of the span, or none when the span is negative, reaches past the text, or cuts a
    // character in two.
    std::optional<QString> substring(const QString &in) const;

    // `text` with the span replaced by `with`, or none under the same conditions as substring().
    // A negative length is refused: it would make the text after the span start before the
    // span's location and repeat part of the text.
    std::optional<QString> replacing(const QString &in, const QString &with) const;

    // Where this span stands once `replaced` (a span of the same text) was replaced by `with`:
    // the span that was replaced becomes the new text, a span overlapping it becomes a caret just
    // after the new text, one after it moves by the change in length, one before it stays.
    TextSpan adjusted(const TextSpan &afterReplacing, const QString &with) const;

    // Like adjusted(), but none for a span that overlaps the edit.
    std::optional<TextSpan> shifted(const TextReplacement &by) const;

    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};

inline size_t qHash(const TextSpan &span, size_t seed = 0)
{
    return qHashMulti(seed, span.location, span.length);
}

template<> struct std::hash<TextSpan>
{
    size_t operator()(const TextSpan &span) const noexcept { return qHash(span); }
};

// One write into a text: what now stands where `range` stood.
struct TextReplacement
{
    TextSpan range;
    QString text;

    std::optional<QString> applied(const QString &to) const { return range.replacing(to, text); }
    qint64 delta() const { return text.size() - range.length; }
    TextSpan insertedRange() const { return {range.location, text.size()}; }

    friend bool operator==(const TextReplacement &, const TextReplacement &) = default;
};
