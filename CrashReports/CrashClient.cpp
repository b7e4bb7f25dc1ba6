/*
 * Turns crash records left on disk by earlier runs into events and posts them to the crash-report
 * service. start() checks the address, prepares the record folder, sets the process-wide `running`
 * state, installs the handler that writes new records and then goes through the folder. A record
 * is parsed by eventFromRecord(), offered to the beforeSend filter, wrapped by envelope() and
 * posted asynchronously; the reply handler then deletes the file or leaves it for another launch.
 * send() reads `running` and `testSettings`, so setTestSettings() has to come before start() to
 * affect the uploads. The replies arrive through the Qt event loop.
 */
#include "CrashReports/CrashClient.h"
#include "CrashReports/CrashHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include <csignal>
#include <cstring>

#include <cxxabi.h>
#include <sys/utsname.h>

Q_LOGGING_CATEGORY(lcCrash, "app.tovrik.Tovrik.crash-reports")

namespace CrashClient {

namespace {

// Reports are small; a service that does not answer within this is tried again next launch.
constexpr int uploadTimeoutMs = 20000;

struct Running
{
    CrashClientOptions options;
    QUrl dsn;
};
// Null until start() has succeeded. send() and sendPendingRecords() dereference it without a
// check, so they may run only after it is set.
Running *running = nullptr;
// The default values change nothing: an invalid `endpoint` and an empty certificate list skip both
// test branches in send().
TestSettings testSettings;

// The number comes from a file, so it may be one the handler does not catch; 99 then reads "signal
// 99".
QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("SIGSEGV");
    case SIGBUS:
        return QStringLiteral("SIGBUS");
    case SIGILL:
        return QStringLiteral("SIGILL");
    case SIGFPE:
        return QStringLiteral("SIGFPE");
    case SIGABRT:
        return QStringLiteral("SIGABRT");
    case SIGTRAP:
        return QStringLiteral("SIGTRAP");
    case SIGSYS:
        return QStringLiteral("SIGSYS");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

// Gives the readable form of a C++ type name, so "St13runtime_error" becomes "std::runtime_error".
// A name the ABI library cannot decode is returned as it stands. The library allocates the result
// with malloc, hence the free(), which also accepts null.
QString demangled(const QByteArray &name)
{
    int status = 0;
    char *result = abi::__cxa_demangle(name.constData(), nullptr, nullptr, &status);
    const QString text = status == 0 && result ? QString::fromUtf8(result) : QString::fromUtf8(name);
    free(result);
    return text;
}

// What the running system and build look like, written at the top of every record so that the
// report describes the run that crashed, not the one that sends it.
QByteArray recordHeader(const CrashClientOptions &options)
{
    // Zeroed first, so that the fields are empty strings if uname() fails.
    struct utsname name
    {
    };
    uname(&name);
    QByteArray header;
    // A record holds one "key value" pair per line, so a newline inside a value becomes a space;
    // otherwise the rest of the value would be read back as a separate key.
    auto line = [&header](const char *key, const QByteArray &value) {
        QByteArray clean = value;
        header += QByteArray(key) + ' ' + clean.replace('\n', ' ') + '\n';
    };
    line("release", options.releaseName.toUtf8());
    line("os_name", name.sysname);
    line("kernel_version", name.release);
    line("arch", QSysInfo::currentCpuArchitecture().toUtf8());
    line("app_identifier", TOVRIK_APP_ID);
    return header;
}

// Reads the "0x..." form the handler writes: "0x1f" gives 31. Text without the prefix, an empty
// value and a number over 64 bits all give 0, which callers cannot tell from a real zero.
quint64 hexNumber(const QByteArray &text)
{
    return text.startsWith("0x") ? text.mid(2).toULongLong(nullptr, 16) : 0;
}

void deleteRecord(const QString &path)
{
    if (!QFile::remove(path))
        qCWarning(lcCrash) << "cannot remove a crash record" << QFileInfo(path).fileName();
}

void send(QNetworkAccessManager *session, const QString &path, CrashEvent event)
{
    // The real address stays in `dsn` even when the test endpoint replaces the target below, as
    // the certificate name, the sign-in header and the envelope are still made from it.
    const QUrl dsn = running->dsn;
    QUrl url = envelopeUrl(dsn);
    QNetworkRequest request;
    if (testSettings.endpoint.isValid()) {
        url.setScheme(testSettings.endpoint.scheme());
        url.setHost(testSettings.endpoint.host());
        url.setPort(testSettings.endpoint.port());
        request.setPeerVerifyName(dsn.host());
    }
    request.setUrl(url);
    if (!testSettings.caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(testSettings.caCertificates);
        request.setSslConfiguration(tls);
    }
    request.setTransferTimeout(uploadTimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A redirect is not followed, so the report and its sign-in header go to no other host than
    // the one in `url`.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Content-Type", "application/x-sentry-envelope");
    request.setRawHeader("X-Sentry-Auth", authHeader(dsn));
    QNetworkReply *reply = session->post(request, envelope(event, dsn, QDateTime::currentDateTimeUtc()));
    // The file outlives the request: it is removed in this callback and not when the post starts,
    // so a program that quits early sends the record again at the next launch. `path` is captured
    // by value because the caller's string is gone by then.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, path] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.toInt();
        // An answer ends the record's life (a refused report would be refused again); without
        // one, or when the service asks to come back later, the record waits for the next launch.
        if (status.isValid() && code != 429 && code < 500) {
            deleteRecord(path);
            return;
        }
        // The code is 0 here when no HTTP answer came at all, for example after a timeout; the
        // network error then tells the cause.
        qCWarning(lcCrash) << "crash report not delivered; kept for the next launch" << code
                           << reply->error();
    });
}

void sendPendingRecords()
{
    // Matching the final suffix leaves out the ".partial" files of a handler that did not get to
    // the rename.
    QDir directory(recordDirectory());
    const QStringList names = directory.entryList(
        {QStringLiteral("*") + QLatin1StringView(CrashHandler::recordSuffix)}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return;
    // One session for the client's lifetime (the program's own session serves its server only).
    static QNetworkAccessManager *session = new QNetworkAccessManager(QCoreApplication::instance());
    for (const QString &name : names) {
        const QString path = directory.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Id128 gives 32 hex digits without braces or dashes, the form `eventId` needs. The id is
        // made anew for each attempt, so a record sent twice arrives under two ids.
        const QString eventId = QUuid::createUuid().toString(QUuid::Id128);
        // Reads at most 1 MiB, which bounds the memory an oversized file can take; what lies
        // beyond is ignored.
        std::optional<CrashEvent> event = eventFromRecord(file.read(1 << 20), eventId);
        file.close();
        // A file that does not parse would fail again at every launch, so it is removed.
        if (!event) {
            deleteRecord(path);
            continue;
        }
        // The filter may edit the event in place, and send() gets the edited one. A null result
        // drops the report for good, record included. Without a filter the event goes out
        // unchanged.
        if (running->options.beforeSend && !running->options.beforeSend(*event)) {
            deleteRecord(path);
            continue;
        }
        send(session, path, *event);
    }
}

} // namespace

// Uses the generic cache location plus the fixed id, since Qt's application-specific location
// changes with the application's name.
QString recordDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/") +
           QStringLiteral(TOVRIK_APP_ID);
}

void setTestSettings(const TestSettings &settings)
{
    testSettings = settings;
}

bool isRunning()
{
    return running != nullptr;
}

void start(CrashClientOptions options)
{
    // A second call changes nothing, so the options of the first successful start stay in force.
    if (running || options.dsn.isEmpty())
        return;
    const QUrl dsn(options.dsn);
    if (!dsn.isValid())
        return;
    const QString directory = recordDirectory();
    if (!QDir().mkpath(directory)) {
        qCWarning(lcCrash) << "cannot create the crash record folder";
        return;
    }
    // Owner access only, as records hold memory addresses and file paths. It is set on an existing
    // folder too, because mkpath() also succeeds when the folder is already there.
    QFile::setPermissions(directory,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Has to come before the next two calls: the header is built from the stored options, and
    // sending reads `running`.
    running = new Running{std::move(options), dsn};
    // Installed before the old records are handled, so that a crash while reading or sending them
    // is recorded as well.
    CrashHandler::install(directory, recordHeader(running->options));
    sendPendingRecords();
}

std::optional<CrashEvent> eventFromRecord(const QByteArray &record, const QString &eventId)
{
    // The first line must match exactly, version number included; a record in another format gives
    // no event.
    const QList<QByteArray> lines = record.split('\n');
    if (lines.isEmpty() || lines.first() != "tovrik-crash 1")
        return std::nullopt;
    QMap<QByteArray, QByteArray> fields;
    QList<quint64> frames;
    QList<CrashDebugImage> images;
    for (const QByteArray &line : lines) {
        // Splits at the first space, so values may contain spaces. A line without one, such as
        // "end", is all key with an empty value, as left(-1) returns the whole line. Repeated
        // "frame" and "module" lines add up, while for other keys the last line wins.
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "frame") {
            frames.append(hexNumber(value));
        } else if (key == "module") {
            const QList<QByteArray> parts = value.split(' ');
            if (parts.size() < 4)
                continue;
            CrashDebugImage image;
            image.imageAddress = hexNumber(parts.at(0));
            image.imageSize = hexNumber(parts.at(1));
            image.codeId = parts.at(2) == "-" ? QString() : QString::fromLatin1(parts.at(2));
            image.debugId = debugId(image.codeId);
            // The path is the last field and may contain spaces, so it is cut by length and not
            // taken from `parts`. In "0x7f00 0x2000 ab12 /opt/my lib.so" the first three fields
            // take 6 + 6 + 4 characters and 3 spaces, so the path starts at 19.
            image.codeFile = QString::fromUtf8(
                value.mid(parts.at(0).size() + parts.at(1).size() + parts.at(2).size() + 3));
            images.append(image);
        } else if (!key.isEmpty()) {
            fields.insert(key, value);
        }
    }
    bool ok = false;
    // The signal number is the one field that must be present and numeric; other missing fields
    // fall back to zero or empty text.
    const int signal = fields.value("signal").toInt(&ok);
    if (!ok)
        return std::nullopt;

    // The unwinder starts inside the handler; the report starts where the program faulted.
    const quint64 pc = hexNumber(fields.value("pc"));
    // Frames are still innermost first here. With the faulting address at index 3, frames 0 to 2
    // belong to the handler and are cut. When the address is absent or not among the frames, the
    // whole list is kept.
    const qsizetype faultAt = pc ? frames.indexOf(pc) : -1;
    if (faultAt > 0)
        frames = frames.mid(faultAt);
    CrashStacktrace stacktrace;
    // Walks backwards because CrashStacktrace wants the oldest call first, while the record lists
    // the newest first.
    for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
        CrashFrame frame;
        frame.instructionAddress = *it;
        stacktrace.frames.append(frame);
    }

    // The value is the thread id, a space and the thread's name, as in "4242 worker one".
    const QList<QByteArray> thread = fields.value("thread").split(' ');
    const qint64 threadId = thread.value(0).toLongLong();

    CrashEvent event;
    event.eventId = eventId;
    event.timestamp = fields.value("time").toDouble();
    event.release = QString::fromUtf8(fields.value("release"));

    CrashMechanism mechanism;
    mechanism.type = QStringLiteral("signalhandler");
    mechanism.handled = false;
    mechanism.meta = {{"signal", QVariantMap{{"number", signal},
                                             {"code", fields.value("code").toInt()},
                                             {"name", signalName(signal)}}}};
    CrashException exception;
    exception.type = signalName(signal);
    exception.value = QStringLiteral("Fatal signal %1 at address %2")
                          .arg(signalName(signal), QString::fromLatin1(fields.value("address")));
    // An abort that came through std::terminate keeps its signal as the exception type, but the
    // text names the uncaught C++ type. A "-" means that no exception was active.
    if (fields.contains("terminate")) {
        mechanism.type = QStringLiteral("terminate");
        const QByteArray type = fields.value("terminate");
        exception.value =
            type == "-" ? QStringLiteral("std::terminate called")
                        : QStringLiteral("std::terminate called after an uncaught %1").arg(demangled(type));
    }
    exception.threadId = threadId;
    exception.mechanism = mechanism;
    exception.stacktrace = stacktrace;
    event.exceptions = {exception};

    CrashThread crashed;
    crashed.id = threadId;
    // Skips the id and one space instead of using the second part, so that a name with spaces
    // stays whole: "4242 worker one" gives "worker one".
    crashed.name = QString::fromUtf8(fields.value("thread").mid(thread.value(0).size() + 1));
    crashed.crashed = true;
    crashed.current = true;
    event.threads = {crashed};
    event.debugImages = images;

    // Takes the dotted numbers before the first dash: "6.8.0-45-generic" gives 6, 8 and 0, and the
    // version "6.8.0". A part that is not a plain number counts as 0, and at most three parts are
    // used.
    const QList<qint64> kernel = [&] {
        QList<qint64> n;
        for (const QByteArray &part : fields.value("kernel_version").split('-').value(0).split('.'))
            n.append(part.toLongLong());
        return n;
    }();
    QStringList version;
    for (qint64 n : kernel.mid(0, 3))
        version.append(QString::number(n));
    event.contexts = QMap<QString, QVariantMap>{
        {"os",
         {{"type", "os"},
          {"name", QString::fromUtf8(fields.value("os_name"))},
          {"version", version.join(u'.')},
          {"kernel_version", QString::fromUtf8(fields.value("kernel_version"))}}},
        {"device", {{"type", "device"}, {"arch", QString::fromUtf8(fields.value("arch"))}}},
        {"app", {{"type", "app"}, {"app_identifier", QString::fromUtf8(fields.value("app_identifier"))}}}};
    return event;
}

// Puts the path of the address between "/api" and "/envelope/", so "/42" becomes
// "/api/42/envelope/". The user name is left out, as authHeader() carries it. QUrl reports a
// missing port as -1.
QUrl envelopeUrl(const QUrl &dsn)
{
    QUrl url;
    url.setScheme(dsn.scheme());
    url.setHost(dsn.host());
    if (dsn.port() != -1)
        url.setPort(dsn.port());
    url.setPath(QStringLiteral("/api") + dsn.path() + QStringLiteral("/envelope/"));
    return url;
}

// The key is the user-name part of the address.
QByteArray authHeader(const QUrl &dsn)
{
    return "Sentry sentry_version=7, sentry_client=tovrik-crash-reports/1.0, sentry_key=" +
           dsn.userName().toUtf8();
}

QByteArray envelope(const CrashEvent &event, const QUrl &dsn, const QDateTime &sentAt)
{
    // Serialized first because the item header states its length in bytes, without the newline
    // that follows. Compact JSON has no line breaks of its own, so each of the three parts stays
    // on one line.
    const QByteArray payload = QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact);
    const QJsonObject header{{"event_id", event.eventId},
                             {"dsn", dsn.toString()},
                             {"sent_at", sentAt.toUTC().toString(Qt::ISODateWithMs)}};
    const QJsonObject item{
        {"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' +
           QJsonDocument(item).toJson(QJsonDocument::Compact) + '\n' + payload + '\n';
}

// Reshapes the first 16 bytes of the build id. For "0123456789abcdef0123456789abcdef01234567" the
// last 4 bytes are dropped, the leading groups of 4, 2 and 2 bytes are reversed, and the result is
// "67452301-ab89-efcd-0123-456789abcdef". A shorter id is filled with zero bytes, which the fixed
// offsets below rely on.
QString debugId(const QString &buildId)
{
    QByteArray bytes = QByteArray::fromHex(buildId.toLatin1()).left(16);
    bytes.append(QByteArray(16 - bytes.size(), '\0'));
    // The first three fields of the identifier are little-endian, as the service reads ELF ids.
    std::reverse(bytes.begin(), bytes.begin() + 4);
    std::reverse(bytes.begin() + 4, bytes.begin() + 6);
    std::reverse(bytes.begin() + 6, bytes.begin() + 8);
    const QByteArray hex = bytes.toHex();
    return QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                               hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

} // namespace CrashClient
