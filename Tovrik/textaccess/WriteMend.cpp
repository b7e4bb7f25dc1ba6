#include "Tovrik/textaccess/WriteMend.h"

#include "Tovrik/textaccess/FieldOps.h"
#include "TovrikCore/text/TextMatch.h"

namespace {

// The first field that now reads as `text`; none when no field does.
ElementRef fieldReading(const FieldsNow &fieldsNow, const QString &text)
{
    for (const ElementRef &field : fieldsNow()) {
        if (!field)
            continue;
        if (const auto now = FieldOps::fieldText(*field); now && TextMatch::sameText(*now, text))
            return field;
    }
    return nullptr;
}

// Puts `text` in at a caret placed at `location`; the caller judges by reading back.
void insertAt(AccessibleElement &field, qint64 location, const QString &text)
{
    if (FieldOps::select(field, TextSpan{location, 0}))
        field.replaceSelectedText(text);
}

} // namespace

const char *writeMendText(WriteMend mend)
{
    switch (mend) {
    case WriteMend::notLost:
        return "";
    case WriteMend::writtenOnRetry:
        return "written on a second try";
    case WriteMend::oldTextBack:
        return "the old text was put back";
    case WriteMend::lost:
        return "neither the result nor the old text could be put back";
    }
    return "";
}

WriteMend mendLostWrite(const FieldsNow &fieldsNow, TextSpan range, const QString &result,
                        const std::optional<QString> &before)
{
    if (!before || range.length == 0 || result.isEmpty())
        return WriteMend::notLost;
    const auto wanted = range.replacing(*before, result);
    const auto removed = range.replacing(*before, QString());
    const auto old = range.substring(*before);
    if (!wanted || !removed || !old)
        return WriteMend::notLost;
    const ElementRef emptied = fieldReading(fieldsNow, *removed);
    if (!emptied)
        return WriteMend::notLost;
    insertAt(*emptied, range.location, result);
    if (fieldReading(fieldsNow, *wanted))
        return WriteMend::writtenOnRetry;
    // Only a field that still shows nothing new is given its old text: a retry that changed
    // anything is not followed by a second insert.
    const ElementRef stillEmptied = fieldReading(fieldsNow, *removed);
    if (!stillEmptied)
        return WriteMend::lost;
    insertAt(*stillEmptied, range.location, *old);
    return fieldReading(fieldsNow, *before) ? WriteMend::oldTextBack : WriteMend::lost;
}
