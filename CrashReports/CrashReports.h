#pragma once

#include "CrashReports/CrashClientOptions.h"
#include "CrashReports/CrashEvent.h"
#include "TovrikCore/app/InfoDictionary.h"

#include <QString>
#include <QUrl>

#include <optional>

// Crash reporting: started once at launch from the Info dictionary, or left off for the whole
// run when the build carries no acceptable address. Every report passes scrub(event) first.
namespace CrashReports {

inline constexpr const char *releasePrefix = "tovrik-linux@";

// Starts the crash-report client when the Info dictionary's TovrikSentryDSN is accepted.
void start(const InfoDictionary &info);

// "tovrik-linux@<short version>+<build>", "unknown" and "0" standing in for what is missing.
QString releaseName(const InfoDictionary &info);

// Sets every option the program decides, in a fixed order, on a fresh options record.
void configure(CrashClientOptions &options, const QUrl &dsn, const QString &release);

// The event filter: clears whatever could carry personal data, scrubs the rest, and returns the
// very event it was given (it never drops one).
CrashEvent &scrub(CrashEvent &event);

// Scrubs the frames' file, package and module names and removes source lines and variables.
void scrub(std::optional<CrashStacktrace> &stacktrace);

} // namespace CrashReports
