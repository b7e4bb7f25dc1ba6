/*
 * Builds the displayed name and version from the Info dictionary, putting a fixed text in place of
 * an entry that is missing or blank.
 */
#include "TovrikCore/app/AppVersion.h"

namespace {

QString trimmedOr(const std::optional<QString> &value, const QString &fallback)
{
    if (!value)
        return fallback;
    // Trimming comes before the empty test, so "  " gives the fallback and " 1.2 " gives "1.2".
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace

AppVersion::AppVersion(const std::optional<QString> &name, const std::optional<QString> &version)
    : name(trimmedOr(name, QStringLiteral("Tovrik"))), display(trimmedOr(version, QStringLiteral("?")))
{
}

AppVersion::AppVersion(const InfoDictionary &infoDictionary)
    : AppVersion(Info::text(infoDictionary, QStringLiteral("CFBundleDisplayName")),
                 Info::text(infoDictionary, QStringLiteral("CFBundleShortVersionString")))
{
}

const AppVersion &AppVersion::current()
{
    static const AppVersion version(Info::load());
    return version;
}
