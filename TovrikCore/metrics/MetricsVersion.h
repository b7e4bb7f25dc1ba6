#pragma once

#include <QList>
#include <QString>

#include <optional>

// The rules that decide whether an application or system version may be sent with the metrics.
// ClientMetrics offers them under its own name; the batch decoder uses them directly.
namespace MetricsVersion {

// Longest application or system version text that may be sent.
inline constexpr int maxLength = 32;

// The application version without surrounding spaces and build metadata ("+..."), or none when it
// is not three dotted numbers with an optional lower-case pre-release part, or is too long.
std::optional<QString> normalizedAppVersion(const QString &version);

// "6.1.0" from {6, 1, 0}: one to four non-negative numbers, or none.
std::optional<QString> osVersionString(const QList<qint64> &numbers);

// The kernel's major, minor and patch numbers from a release text such as "6.1.0-18-amd64"
// (a missing part counts as 0), or an empty list when the text does not start with a number.
QList<qint64> kernelVersion(const QString &release);

// kernelVersion() of the running kernel (uname).
QList<qint64> currentKernelVersion();

} // namespace MetricsVersion
