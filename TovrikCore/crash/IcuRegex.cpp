/*
 * Wraps ICU's regular expressions for QString callers. Text is converted to ICU's string type on
 * the way in and back on the way out, and a compiled pattern can serve many searches and
 * replacements.
 */
#include "TovrikCore/crash/IcuRegex.h"

#include <QtGlobal>

namespace IcuRegex {

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    // Both libraries store UTF-16, so the units are copied without conversion and the length
    // counts units, not characters.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    // The length is passed because ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

std::unique_ptr<icu::RegexPattern> compile(const QString &pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toIcu(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status) || !compiled)
        qFatal("regular expression does not compile (%s at offset %d): %s", u_errorName(status),
               parseError.offset, qUtf8Printable(pattern));
    return compiled;
}

bool search(const icu::RegexPattern &pattern, const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it must be a named local that
    // outlives the matcher.
    const icu::UnicodeString input = toIcu(text);
    // A matcher per call: the compiled pattern is shared between threads, matchers are not.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status))
        return false;
    const bool found = matcher->find(0, status);
    // An error during matching counts as no match, so SentryConfig::dsn then refuses the address.
    return U_SUCCESS(status) && found;
}

QString replaceAll(const icu::RegexPattern &pattern, const QString &text, const QString &replacement)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString result = matcher->replaceAll(toIcu(replacement), status);
    if (U_FAILURE(status))
        return text;
    return fromIcu(result);
}

} // namespace IcuRegex
