/*
 * Decides whether the crash client runs, fills in its options and supplies the hook that cleans
 * its events. start checks the address first and builds nothing without one; otherwise configure
 * stores scrub as the beforeSend hook, so the client calls back into this code when it has an
 * event. The filter edits that event in place, dropping some fields whole and passing others
 * through SentryScrubber.
 */
#include "CrashReports/CrashReports.h"
#include "CrashReports/CrashClient.h"
#include "TovrikCore/crash/SentryConfig.h"
#include "TovrikCore/crash/SentryScrubber.h"

namespace CrashReports {

void start(const InfoDictionary &info)
{
    const std::optional<QUrl> dsn = SentryConfig::dsn(Info::text(info, QStringLiteral("TovrikSentryDSN")));
    if (!dsn)
        return;
    CrashClientOptions options;
    configure(options, *dsn, releaseName(info));
    CrashClient::start(std::move(options));
}

QString releaseName(const InfoDictionary &info)
{
    const QString version =
        Info::text(info, QStringLiteral("CFBundleShortVersionString")).value_or("unknown");
    const QString build = Info::text(info, QStringLiteral("CFBundleVersion")).value_or("0");
    return QLatin1StringView(releasePrefix) + version + u'+' + build;
}

void configure(CrashClientOptions &options, const QUrl &dsn, const QString &release)
{
    options.dsn = dsn.toString(QUrl::FullyEncoded);
    options.releaseName = release;
    options.sendDefaultPii = false;
    options.maxBreadcrumbs = 0;
    options.enableAutoBreadcrumbTracking = false;
    options.enableNetworkBreadcrumbs = false;
    options.enableNetworkTracking = false;
    options.enableFileIOTracing = false;
    options.enableDataSwizzling = false;
    options.enableFileManagerSwizzling = false;
    options.enableCoreDataTracing = false;
    options.enableCaptureFailedRequests = false;
    options.enableAutoPerformanceTracing = false;
    options.enableSwizzling = false;
    options.enableAutoSessionTracking = false;
    options.enableWatchdogTerminationTracking = false;
    options.enableAppHangTracking = false;
    options.enableMetricKit = false;
    options.enablePersistingScope = false;
    options.enableLogs = false;
    options.enableMetrics = false;
    options.sendClientReports = false;
    options.attachStacktrace = true;
    // Answers each breadcrumb with an empty optional, a second barrier behind the zero limit
    // above; scrub also resets the event's list.
    options.beforeBreadcrumb = [](const CrashBreadcrumb &) { return std::optional<CrashBreadcrumb>(); };
    // The pointer is the address of the event passed in, so it is never null and its lifetime
    // stays with the caller.
    options.beforeSend = [](CrashEvent &event) { return &scrub(event); };
}

CrashEvent &scrub(CrashEvent &event)
{
    event.user.reset();
    event.request.reset();
    event.breadcrumbs.reset();
    event.extra.reset();
    event.serverName.reset();
    event.message.reset();
    event.error.reset();
    event.tags = SentryScrubber::scrubTags(event.tags);
    event.contexts = SentryScrubber::scrubContexts(event.contexts);
    for (CrashException &exception : event.exceptions) {
        exception.value = SentryScrubber::scrub(exception.value);
        if (exception.mechanism) {
            exception.mechanism->description = SentryScrubber::scrub(exception.mechanism->description);
            if (exception.mechanism->data)
                exception.mechanism->data = SentryScrubber::scrubValues(*exception.mechanism->data);
        }
        // Frames hang off exceptions, threads and the event itself, so each of the three needs its
        // own call; a new holder of frames would too.
        scrub(exception.stacktrace);
    }
    for (CrashThread &thread : event.threads) {
        thread.name = SentryScrubber::scrub(thread.name);
        scrub(thread.stacktrace);
    }
    scrub(event.stacktrace);
    for (CrashDebugImage &image : event.debugImages)
        image.codeFile = SentryScrubber::scrub(image.codeFile);
    return event;
}

void scrub(std::optional<CrashStacktrace> &stacktrace)
{
    if (!stacktrace)
        return;
    for (CrashFrame &frame : stacktrace->frames) {
        frame.fileName = SentryScrubber::scrub(frame.fileName);
        frame.package = SentryScrubber::scrub(frame.package);
        frame.module = SentryScrubber::scrub(frame.module);
        // Only the contents go: the frame stays in the list, so the depth and order of the stack
        // survive.
        frame.contextLine.reset();
        frame.preContext.reset();
        frame.postContext.reset();
        frame.vars.reset();
    }
}

} // namespace CrashReports
