#pragma once

#include "CrashReports/CrashEvent.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

struct CrashBreadcrumb
{
    QString category;
    QString message;
    QVariantMap data;
};

// The options of the crash-report client, made with the client's defaults.
struct CrashClientOptions
{
    QString dsn;         // the accepted crash-report address; empty: the client does nothing
    QString releaseName; // names the build the reports belong to
    bool sendDefaultPii = false;
    int maxBreadcrumbs = 100;

    // Switches of the vendor client's automatic instrumentation. This client has none of these
    // features (it captures fatal signals and std::terminate only); the switches keep the
    // configuration complete and checkable, and the program turns every one off.
    bool enableAutoBreadcrumbTracking = true;
    bool enableNetworkBreadcrumbs = true;
    bool enableNetworkTracking = true;
    bool enableFileIOTracing = true;
    bool enableDataSwizzling = true;
    bool enableFileManagerSwizzling = false;
    bool enableCoreDataTracing = true;
    bool enableCaptureFailedRequests = true;
    bool enableAutoPerformanceTracing = true;
    bool enableSwizzling = true;
    bool enableAutoSessionTracking = true;
    bool enableWatchdogTerminationTracking = true;
    bool enableAppHangTracking = true;
    bool enableMetricKit = false;
    bool enablePersistingScope = true;
    bool enableLogs = false;
    bool enableMetrics = true;
    bool sendClientReports = true;

    bool attachStacktrace = true;

    // Runs on every breadcrumb before it is kept; none drops it.
    std::function<std::optional<CrashBreadcrumb>(const CrashBreadcrumb &)> beforeBreadcrumb;
    // Runs on every event before it is sent, and may change it in place; null drops it.
    std::function<CrashEvent *(CrashEvent &)> beforeSend;

    // Not set by the program; the client's defaults.
    double sampleRate = 1.0;
    QString environment = QStringLiteral("production");
};
