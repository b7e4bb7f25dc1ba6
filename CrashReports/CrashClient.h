#pragma once

#include "CrashReports/CrashClientOptions.h"
#include "CrashReports/CrashEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

// Our own small crash-report client: fatal crashes are written to disk by the crash handler and,
// at the next launch, become events that pass the event filter and go to the crash-report
// service as envelopes over HTTPS. One per process.
namespace CrashClient {

// Starts the client once: installs the crash handler and sends the records earlier runs left.
// Without a DSN in `options` nothing happens. Main thread, after the application object exists.
void start(CrashClientOptions options);

bool isRunning();

// The folder the records are kept in: $XDG_CACHE_HOME/app.tovrik.Tovrik.
QString recordDirectory();

// Test builds only: trust these certificates too and send to `endpoint` (scheme, host, port) in
// place of the address's host, still checking the certificate against the address's host name.
struct TestSettings
{
    QList<QSslCertificate> caCertificates;
    QUrl endpoint;
};
void setTestSettings(const TestSettings &settings);

// The event a record describes, or none when it is not a record.
std::optional<CrashEvent> eventFromRecord(const QByteArray &record, const QString &eventId);

// Where the service takes envelopes for this address, and how the client signs in to it.
QUrl envelopeUrl(const QUrl &dsn);
QByteArray authHeader(const QUrl &dsn);

// One event as an envelope: a header line, an item header line and the event.
QByteArray envelope(const CrashEvent &event, const QUrl &dsn, const QDateTime &sentAt);

// The service's identifier for a module from its GNU build id (hex).
QString debugId(const QString &buildId);

} // namespace CrashClient
