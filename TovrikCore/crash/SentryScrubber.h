#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <unicode/regex.h>

#include <memory>
#include <optional>
#include <vector>

// Strips personal data from crash reports: keeps only known tags and context keys, and rewrites
// every text through the redaction rules. Holds only constant tables, built once on first use;
// every function may run on any thread, several at once.
namespace SentryScrubber {

struct Rule
{
    std::shared_ptr<const icu::RegexPattern> pattern; // case-insensitive, ICU dialect
    QString source;                                   // the pattern as written
    QString replacement; // "$n" writes a group; a backslash writes the next character as it is
};

using Tags = QMap<QString, QString>;
using Contexts = QMap<QString, QVariantMap>;

inline constexpr const char16_t *placeholder = u"<redacted>";

// In order: bearer credentials, web tokens, credential query parameters, e-mail addresses, the
// user's folder in macOS, Linux and Windows home-folder paths.
const std::vector<Rule> &rules();
const QSet<QString> &allowedTags();
const QHash<QString, QSet<QString>> &allowedContexts();

QString scrub(const QString &text);
std::optional<QString> scrub(const std::optional<QString> &text);
std::optional<Tags> scrubTags(const std::optional<Tags> &tags);
std::optional<Contexts> scrubContexts(const std::optional<Contexts> &contexts);
QVariantMap scrubValues(const QVariantMap &values);
QVariant scrubValue(const QVariant &value);

} // namespace SentryScrubber
