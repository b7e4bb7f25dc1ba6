#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Which crash-report addresses (DSNs) the program accepts: https, a plain public key, and a host
// inside the one ingest domain the build names. Anything else leaves crash reporting off.
namespace SentryConfig {

// The build's ingest domain (the TOVRIK_SENTRY_INGEST_DOMAIN setting).
QString ingestDomain();

// The accepted address for `value` (the Info dictionary's TovrikSentryDSN when it is text), or none.
std::optional<QUrl> dsn(const std::optional<QString> &value);

// The pattern for a given ingest domain, every metacharacter of the domain escaped.
QString pattern(const QString &domain);

} // namespace SentryConfig
