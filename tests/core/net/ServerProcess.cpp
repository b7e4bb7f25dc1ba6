/*
 * Launches the server as a child process, learns its address from the first line it prints, and
 * stops it when the object goes away. The constructor blocks until that line arrives or the wait
 * fails, and a valid address is the sign of success, so a test checks started() before it uses the
 * rest. The token made at the start goes to the child through its environment and comes back as
 * the bearer token when the request log is read.
 */
#include "ServerProcess.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

ServerProcess::ServerProcess(const QStringList &extraArguments)
{
    m_token = QString::number(QRandomGenerator::global()->generate64(), 36) +
              QString::number(QRandomGenerator::global()->generate64(), 36);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TOVRIK_SERVER_DEV_TOKEN", m_token);
    environment.insert("XDG_DATA_HOME", m_dataHome.path());
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Lines are read from standard output alone, so messages on standard error cannot be taken for
    // the address line.
    m_process.setReadChannel(QProcess::StandardOutput);
    // A test's few connections: the server keeps a thread ready for each connection it allows
    // (1,024 by default), which a sanitized build starts, and scans at the exit, slowly.
    m_process.start(QStringLiteral(TOVRIK_BINARY_DIR "/server/tovrik-server"),
                    QStringList{"--port", "0", "--test", "--max-connections", "64"} + extraArguments);
    if (!m_process.waitForStarted(10000))
        return;
    // The first line names the port the server picked.
    static const QRegularExpression listening(QStringLiteral("^listening on (http://\\S+)"));
    // Each wait may last ten seconds, and a partial line starts another one. The loop also ends
    // when the process exits, and then the match below fails and the address stays invalid.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_process.readLine()));
    if (match.hasMatch())
        m_url = QUrl(match.captured(1));
}

ServerProcess::~ServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // The server gets five seconds to exit by itself before it is killed, and the second wait
        // collects the killed process.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QJsonArray ServerProcess::requests()
{
    HttpRequest request;
    request.url = m_url.resolved(QUrl("v1/debug/requests"));
    request.setHeader("Authorization", "Bearer " + m_token.toUtf8());
    request.timeout = 5;
    const auto response = QCoro::waitFor(m_session.send(request));
    // A failed read gives an empty array, the same as an empty log.
    if (!response || response->status != 200)
        return {};
    return QJsonDocument::fromJson(response->body).array();
}

QStringList ServerProcess::headerValues(const QJsonValue &request, const QString &name)
{
    QStringList values;
    for (const QJsonValue &header : request.toObject().value("headers").toArray()) {
        if (header.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            values.append(header.toArray().at(1).toString());
    }
    return values;
}
