#pragma once

#include <QString>

// Character positions in user text. Offsets are UTF-16 code units (the unit of accessibility
// text ranges); a "character" is an extended grapheme cluster, so an offset inside a surrogate
// pair or between a letter and its combining mark is no position at all.
namespace CharacterBoundary {

// Whether `offset` lies between two characters of `text` (0 and the length always do).
bool isBoundary(const QString &text, qint64 offset);

// The offset of the character boundary after `offset`, or the length at the end.
qint64 next(const QString &text, qint64 offset);

// Unicode White_Space, line breaks included.
bool isWhiteSpace(char32_t codePoint);

// The white space at the start and at the end of `text`, and `text` without both.
QString leadingWhiteSpace(const QString &text);
QString trailingWhiteSpace(const QString &text);
QString trimmedWhiteSpace(const QString &text);

} // namespace CharacterBoundary
