#pragma once

#include "TovrikCore/text/CharacterBoundary.h"
#include "TovrikCore/text/TextMatch.h"
#include "TovrikCore/text/TextSpan.h"

#include <QString>

#include <map>
#include <optional>

// The register of jobs in flight per text field, consulted before each write-back and corrected
// after it, so that a result lands on the characters it was made from or is refused. `FieldID`
// only needs operator==.
template<typename FieldID> class JobBook
{
public:
    using JobID = qint64;

    struct Entry
    {
        FieldID field;
        // Where the job's text stands now; none once the job is invalidated, for good.
        std::optional<TextSpan> range;
        // The field's whole text before `range`, kept up to date by later writes; none when the
        // field could not be read when the job began.
        std::optional<QString> prefix;
        // The field's length in UTF-16 units, set only together with `prefix`.
        std::optional<qint64> fieldLength;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    std::map<JobID, Entry> entries;
    JobID nextID = 0;

    bool isEmpty() const { return entries.empty(); }

    // Registers a job whose text occupies `range` of `field`; `fieldText` is the field's whole
    // text at that moment, when it could be read.
    JobID begin(const FieldID &field, const TextSpan &range, const std::optional<QString> &fieldText)
    {
        Entry entry{field, range, std::nullopt, std::nullopt};
        if (fieldText && range.location >= 0 && range.location <= fieldText->size() &&
            CharacterBoundary::isBoundary(*fieldText, range.location)) {
            entry.prefix = fieldText->left(range.location);
            entry.fieldLength = fieldText->size();
        }
        const JobID id = nextID++;
        entries.emplace(id, std::move(entry));
        return id;
    }

    std::optional<TextSpan> range(JobID job) const
    {
        const auto found = entries.find(job);
        return found == entries.end() ? std::nullopt : found->second.range;
    }

    // Whether the job may write now: the field must still hold `expected` (the copied text) at the
    // job's range, with the same text before it.
    bool verify(JobID job, const std::optional<QString> &fieldText, const QString &expected) const
    {
        const auto found = entries.find(job);
        if (found == entries.end() || !found->second.range)
            return false;
        const Entry &entry = found->second;
        if (!entry.prefix)
            return true; // begun without a readable field: nothing to check against
        if (!fieldText)
            return false;
        const TextSpan span = *entry.range;
        const std::optional<QString> atRange = span.substring(*fieldText);
        if (!atRange || !TextMatch::sameText(*atRange, expected))
            return false;
        if (!TextMatch::sameText(fieldText->left(span.location), *entry.prefix))
            return false;
        if (entry.fieldLength && *entry.fieldLength == fieldText->size())
            return true;
        // The field changed after the range: only an unambiguous text may be written over.
        return TextMatch::occurrenceCount(expected, *fieldText) == 1;
    }

    // After `writer` replaced `replaced` of `field` by `text`: moves the other jobs of that field
    // that stand after the edit, and invalidates those it overlapped. Touching ends do not overlap.
    void shiftOthers(JobID writer, const FieldID &field, const TextSpan &replaced, const QString &text)
    {
        const qint64 delta = text.size() - replaced.length;
        for (auto &[id, entry] : entries) {
            if (id == writer || !(entry.field == field) || !entry.range)
                continue;
            const TextSpan span = *entry.range;
            if (replaced.location < span.end()) {
                if (span.location < replaced.end()) {
                    entry.range.reset();
                    continue;
                }
                entry.range = TextSpan{span.location + delta, span.length};
            }
            if (entry.fieldLength)
                *entry.fieldLength += delta;
            if (span.location >= replaced.end() && entry.prefix) {
                entry.prefix = replaced.replacing(*entry.prefix, text);
                if (!entry.prefix) {
                    entry.fieldLength.reset();
                    entry.range.reset();
                }
            }
        }
    }

    // After `writer` wrote into `field` and the result did not match: no other job of that field
    // can trust its range any more.
    void invalidateOthers(JobID writer, const FieldID &field)
    {
        for (auto &[id, entry] : entries) {
            if (id != writer && entry.field == field)
                entry.range.reset();
        }
    }

    void finish(JobID job) { entries.erase(job); }
};
