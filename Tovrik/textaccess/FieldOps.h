#pragma once

#include "Tovrik/desktop/AccessibleElement.h"

#include <QRectF>

// The result of a write into a field and of its check.
enum class WriteCheck {
    landed,    // the field now holds the new text at the range
    unchanged, // the field still holds the old text
    mismatch,  // the field changed, but not into the expected text
    notTried,  // the write was not attempted
};

// The operations on another application's text element that the pipeline builds on. Reads fail
// soft; ranges are UTF-16 units of the field's text.
namespace FieldOps {

// With no element, yes: the copy is tried anyway.
bool looksLikeText(const AccessibleElement *element);

// Rectangle of a range in window-system coordinates, only when it has a width or a height.
std::optional<QRect> bounds(const AccessibleElement &element, TextSpan range);

// The text of a range; when the application cannot say, the whole text cut to the range (none
// when the range is out of bounds or splits a character).
std::optional<QString> string(const AccessibleElement &element, TextSpan range);

// The whole text of the field.
std::optional<QString> fieldText(const AccessibleElement &element);

// Whether the field holds `expected` at the range (line endings aside).
bool holds(const AccessibleElement &element, const QString &expected, TextSpan range);

// Selects the range and reads the selection back: true only when it is exactly the range.
bool select(AccessibleElement &element, TextSpan range);

// Writes `text` over a range whose old text is expected to be `expected`, and judges the result.
WriteCheck write(AccessibleElement &element, const QString &text, TextSpan range, const QString &expected);

// Judges a write of `text` over `range` from the field's text before it (when known) and now.
// Never `notTried`.
WriteCheck checkWrite(const AccessibleElement &element, TextSpan range, const QString &text,
                      const QString &expected, const std::optional<QString> &before);

} // namespace FieldOps
