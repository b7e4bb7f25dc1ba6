/*
 * Reduces crash-report data to what may be sent, in two ways. Tags and contexts are first filtered
 * by lists of allowed names, then the values that remain are scrubbed; free text goes straight to
 * the rules. scrubValue walks nested maps and lists and ends in scrub() for text, which applies
 * the rule table. The tables are built on first use and stay constant afterwards.
 */
#include "TovrikCore/crash/SentryScrubber.h"
#include "TovrikCore/crash/IcuRegex.h"

namespace SentryScrubber {

namespace {

Rule rule(const QString &pattern, const QString &replacement)
{
    // The pattern is compiled once here, and copies of a Rule share the compiled object.
    return Rule{std::shared_ptr<const icu::RegexPattern>(IcuRegex::compile(pattern)), pattern, replacement};
}

} // namespace

// Patterns ignore case, so [A-Z] also matches the drive in "c:". In "?code=abc&x=1" the character
// before the name is captured and written back, giving "?code=<redacted>&x=1". For "/home/jane
// doe/x" the first alternative runs up to the slash, spaces included, and gives
// "/home/<redacted>/x"; the second handles a path that ends with the folder name. In the Windows
// replacements each doubled backslash writes one.
const std::vector<Rule> &rules()
{
    // A function-local static: built once, safely under concurrent first use.
    static const std::vector<Rule> table{
        // Authorization headers and the like.
        rule(QStringLiteral(R"(\bBearer\s+[A-Za-z0-9._~+/=-]+)"), QStringLiteral("Bearer <redacted>")),
        // Three-part web tokens, wherever they stand.
        rule(QStringLiteral(R"(eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)"),
             QStringLiteral("<redacted>")),
        // Credentials in query parameters (sign-in codes, verifiers, tokens); the name keeps its case.
        rule(
            QStringLiteral(
                R"((^|[^A-Za-z0-9_-])(token|code|code_verifier|state|access_token|refresh_token|id_token)=[^&#\s")"
                R"('<>]+)"),
            QStringLiteral("$1$2=<redacted>")),
        // E-mail addresses.
        rule(QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})"),
             QStringLiteral("<redacted>")),
        // The user's folder name in macOS home paths.
        rule(QStringLiteral(R"(/Users/(?:[^/\r\n:]+?(?=/)|[^/\s]+))"), QStringLiteral("/Users/<redacted>")),
        // The user's folder name in Linux home paths, the same way.
        rule(QStringLiteral(R"(/home/(?:[^/\r\n:]+?(?=/)|[^/\s]+))"), QStringLiteral("/home/<redacted>")),
        // Windows home paths with a separator after the folder name, written with backslashes.
        rule(QStringLiteral(R"(\b([A-Z]):[\\/]Users[\\/][^\\/\r\n:]+?[\\/])"),
             QStringLiteral(R"($1:\\Users\\<redacted>\\)")),
        // Windows home paths that end with the folder name.
        rule(QStringLiteral(R"(\b([A-Z]):[\\/]Users[\\/][^\\/\s]+)"),
             QStringLiteral(R"($1:\\Users\\<redacted>)")),
    };
    return table;
}

const QSet<QString> &allowedTags()
{
    static const QSet<QString> tags{QStringLiteral("platform"), QStringLiteral("app_version"),
                                    QStringLiteral("os_version"), QStringLiteral("category")};
    return tags;
}

// The outer key is the context's name and the set holds the entries kept inside it. A new entry is
// dropped from reports until it is listed here.
const QHash<QString, QSet<QString>> &allowedContexts()
{
    static const QHash<QString, QSet<QString>> contexts{
        {QStringLiteral("os"), {"type", "name", "version", "build", "kernel_version"}},
        {QStringLiteral("device"), {"type", "family", "model", "model_id", "arch", "memory_size"}},
        {QStringLiteral("app"),
         {"type", "app_identifier", "app_name", "app_version", "app_build", "build_type"}},
        {QStringLiteral("runtime"), {"type", "name", "version"}},
    };
    return contexts;
}

QString scrub(const QString &text)
{
    QString result = text;
    // Each rule works on the previous rule's output, so a later pattern may meet text that already
    // contains "<redacted>".
    for (const Rule &r : rules())
        result = IcuRegex::replaceAll(*r.pattern, result, r.replacement);
    return result;
}

std::optional<QString> scrub(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Dereferencing picks the QString overload; passing the optional itself would call this
    // function again without end.
    return scrub(*text);
}

std::optional<Tags> scrubTags(const std::optional<Tags> &tags)
{
    Tags result;
    if (tags) {
        for (auto it = tags->cbegin(); it != tags->cend(); ++it) {
            if (allowedTags().contains(it.key()))
                result.insert(it.key(), scrub(it.value()));
        }
    }
    // No tags given and no tags kept look the same to the caller: both return nullopt.
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<Contexts> scrubContexts(const std::optional<Contexts> &contexts)
{
    Contexts result;
    if (contexts) {
        for (auto it = contexts->cbegin(); it != contexts->cend(); ++it) {
            // Both filters match names exactly. A context {"os": {"name": "Linux", "extra": 1}}
            // comes out as {"os": {"name": "Linux"}}, and a context under an unlisted name is
            // skipped whole.
            const auto allowed = allowedContexts().constFind(it.key());
            if (allowed == allowedContexts().cend())
                continue;
            QVariantMap kept;
            for (auto entry = it->cbegin(); entry != it->cend(); ++entry) {
                if (allowed->contains(entry.key()))
                    kept.insert(entry.key(), scrubValue(entry.value()));
            }
            // A context left with no entries is omitted instead of being sent as an empty map.
            if (!kept.isEmpty())
                result.insert(it.key(), kept);
        }
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

// Calls scrubValue for the values, which calls back here for nested maps, so the recursion goes as
// deep as the data.
QVariantMap scrubValues(const QVariantMap &values)
{
    QVariantMap result;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        result.insert(it.key(), scrubValue(it.value()));
    return result;
}

QVariant scrubValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return scrub(value.toString());
    case QMetaType::QVariantMap:
        return scrubValues(value.toMap());
    case QMetaType::QVariantHash: {
        QVariantHash result;
        // The hash is held in a local because both iterators must come from the same object, and
        // toHash() returns a new one on each call.
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            result.insert(it.key(), scrubValue(it.value()));
        return result;
    }
    case QMetaType::QVariantList: {
        QVariantList result;
        for (const QVariant &element : value.toList())
            result.append(scrubValue(element));
        return result;
    }
    // A QStringList has its own type id, so the QVariantList case does not cover it; building a
    // QStringList also keeps the type.
    case QMetaType::QStringList: {
        QStringList result;
        for (const QString &element : value.toStringList())
            result.append(scrub(element));
        return result;
    }
    // Numbers and booleans end here and keep their type.
    default:
        return value;
    }
}

} // namespace SentryScrubber
