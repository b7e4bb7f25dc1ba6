#pragma once

#include "Tovrik/desktop/AccessibleElement.h"

#include <functional>

// What became of a write (or paste) over a range that left the field changed, but not into the
// expected text.
enum class WriteMend {
    notLost,        // the field does not show the old text removed with nothing in its place
    writtenOnRetry, // the result was inserted once more and reads back right
    oldTextBack,    // the result could not be put in; the old text was, and reads back right
    lost,           // neither could be put in: the old text is gone from the field
};

// The words the mismatch line ends with; empty for `notLost`.
const char *writeMendText(WriteMend mend);

// Where the field's text may be now: the element focused in the application at this moment first
// (an application may put a new object in an emptied field's place), then the element written to.
using FieldsNow = std::function<std::vector<ElementRef>()>;

// Mends a write over `range` of the field text `before` that removed the range's text without
// putting `result` in (an application may take the delete half of an edit and drop the insert):
// the result is inserted at the range's start once, and when that does not read back right, the
// old text is inserted instead. Nothing is inserted unless the field reads exactly as `before`
// without the range, so a write that did land, late or mangled, is never doubled.
WriteMend mendLostWrite(const FieldsNow &fieldsNow, TextSpan range, const QString &result,
                        const std::optional<QString> &before);
