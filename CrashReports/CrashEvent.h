#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// A crash report as the crash-report service receives it (its event format), holding exactly the
// parts this program fills in and the parts the event filter must be able to clear.
struct CrashFrame
{
    std::optional<quint64> instructionAddress;
    std::optional<QString> function;
    std::optional<int> lineNumber;
    std::optional<QString> fileName;
    std::optional<QString> package;
    std::optional<QString> module;
    std::optional<QString> contextLine;
    std::optional<QStringList> preContext;
    std::optional<QStringList> postContext;
    std::optional<QVariantMap> vars;
    friend bool operator==(const CrashFrame &, const CrashFrame &) = default;
};

struct CrashStacktrace
{
    QList<CrashFrame> frames; // oldest call first
    friend bool operator==(const CrashStacktrace &, const CrashStacktrace &) = default;
};

struct CrashMechanism
{
    QString type;
    std::optional<QString> description;
    std::optional<QVariantMap> data;
    std::optional<bool> handled;
    QVariantMap meta; // the signal's number, code and name
    friend bool operator==(const CrashMechanism &, const CrashMechanism &) = default;
};

struct CrashException
{
    QString type;
    std::optional<QString> value;
    std::optional<qint64> threadId;
    std::optional<CrashMechanism> mechanism;
    std::optional<CrashStacktrace> stacktrace;
    friend bool operator==(const CrashException &, const CrashException &) = default;
};

struct CrashThread
{
    qint64 id = 0;
    std::optional<QString> name;
    bool crashed = false;
    bool current = false;
    std::optional<CrashStacktrace> stacktrace;
    friend bool operator==(const CrashThread &, const CrashThread &) = default;
};

struct CrashDebugImage
{
    QString type = QStringLiteral("elf");
    std::optional<QString> codeFile;
    QString codeId;  // the GNU build id, hex
    QString debugId; // the build id's first 16 bytes in the service's identifier form
    quint64 imageAddress = 0;
    quint64 imageSize = 0;
    friend bool operator==(const CrashDebugImage &, const CrashDebugImage &) = default;
};

struct CrashEvent
{
    QString eventId;      // 32 hex digits
    double timestamp = 0; // seconds since the epoch
    QString platform = QStringLiteral("native");
    QString level = QStringLiteral("fatal");
    QString release;

    std::optional<QVariantMap> user;
    std::optional<QVariantMap> request;
    std::optional<QVariantList> breadcrumbs;
    std::optional<QVariantMap> extra;
    std::optional<QString> serverName;
    std::optional<QString> message;
    std::optional<QString> error;

    std::optional<QMap<QString, QString>> tags;
    std::optional<QMap<QString, QVariantMap>> contexts;
    QList<CrashException> exceptions;
    QList<CrashThread> threads;
    std::optional<CrashStacktrace> stacktrace;
    QList<CrashDebugImage> debugImages;

    QJsonObject toJson() const;
    friend bool operator==(const CrashEvent &, const CrashEvent &) = default;
};
