#include "TovrikCore/crash/SentryConfig.h"
#include "TovrikCore/crash/IcuRegex.h"

namespace SentryConfig {

QString ingestDomain()
{
    return QStringLiteral(TOVRIK_SENTRY_INGEST_DOMAIN);
}

QString pattern(const QString &domain)
{
    // Everything but ASCII letters and digits is quoted, so a dot matches only a dot and no
    // character of the setting can widen what the pattern accepts.
    QString escaped;
    for (QChar c : domain) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!plain)
            escaped += u'\\';
        escaped += c;
    }
    return QStringLiteral("^https://[A-Za-z0-9]+@([A-Za-z0-9-]+\\.)*") + escaped + QStringLiteral("/[0-9]+$");
}

std::optional<QUrl> dsn(const std::optional<QString> &value)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    // Compiled on each call: the start-up checks one address once per launch.
    const auto compiled = IcuRegex::compile(pattern(ingestDomain()));
    if (!IcuRegex::search(*compiled, trimmed))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace SentryConfig
