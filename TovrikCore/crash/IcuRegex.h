#pragma once

#include <QString>

#include <unicode/regex.h>

#include <memory>

// Regular expressions in ICU's dialect, which the crash-report address check and the scrubber's
// rules are written in (Qt's own engine differs in \s, \b and replacement templates).
namespace IcuRegex {

// Compiles `pattern` case-insensitively, with no other option; a pattern that does not compile
// is a programming error and stops the program.
std::unique_ptr<icu::RegexPattern> compile(const QString &pattern);

// Whether `pattern` finds a match anywhere in `text` (anchors in the pattern decide the rest).
bool search(const icu::RegexPattern &pattern, const QString &text);

// Replaces every match, left to right and without overlap, by `replacement` ("$n" writes a
// group, a backslash writes the next character as it is).
QString replaceAll(const icu::RegexPattern &pattern, const QString &text, const QString &replacement);

} // namespace IcuRegex
