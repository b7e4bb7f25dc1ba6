#pragma once

#include "TovrikCore/net/HttpSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// A real tovrik-server on a free loopback port for the length of a test, started with a fresh
// developer token, an account database of its own and its request log switched on.
class ServerProcess
{
public:
    explicit ServerProcess(const QStringList &extraArguments = {});
    ~ServerProcess();

    bool started() const { return m_url.isValid(); }
    QUrl url() const { return m_url; }
    const QString &token() const { return m_token; }

    // What the server has seen so far: one object per request ("method", "path", "headers"
    // as [name, value] pairs), read from its request log (which this read adds itself to).
    QJsonArray requests();
    // The header values of one logged request, by name, ignoring case.
    static QStringList headerValues(const QJsonValue &request, const QString &name);

private:
    QTemporaryDir m_dataHome; // the server's account database, apart from every other test's
    QProcess m_process;
    QUrl m_url;
    QString m_token;
    HttpSession m_session;
};
