#pragma once

#include "TemporaryAccounts.h"
#include "server/MetricsRoutes.h"
#include "server/RewriteEngine.h"
#include "server/RewriteRoutes.h"
#include "server/Server.h"
#include "server/account/AccountRoutes.h"

#include "TovrikCore/account/Account.h"
#include "TovrikCore/account/MemoryCredentialStore.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroProcess>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <thread>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The real tovrik-server in this process, on a free loopback port, with two users.
class LiveServer
{
public:
    explicit LiveServer(std::optional<Fault> fault = std::nullopt)
        : accounts({{"ana@example.com", "correct horse", "tester"},
                    {"ben@example.com", "battery staple", "waitlist"}}),
          directory(accounts.directory)
    {
        ServerOptions options;
        options.testMode = true;
        options.fault = fault;
        server = std::make_unique<Server>(options);
        registerRewriteRoutes(*server, std::make_shared<SimpleRewriteEngine>());
        registerMetricsRoutes(*server);
        registerAccountRoutes(*server, directory);
        port = server->bind();
        thread = std::thread([this] { server->run(); });
    }
    ~LiveServer()
    {
        server->stop();
        thread.join();
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)); }

    int count(const std::string &path) const
    {
        int n = 0;
        for (const auto &entry : server->requestLog().entries())
            n += entry.path == path ? 1 : 0;
        return n;
    }

    TemporaryAccounts accounts;
    std::shared_ptr<AccountDirectory> directory;
    std::unique_ptr<Server> server;
    int port = -1;
    std::thread thread;
};

// Does what a browser does with the login page: loads it, fills in the form it finds there and
// submits it, and returns the Location the server redirects to (empty when there is none).
inline QCoro::Task<QString> submitLoginForm(QNetworkAccessManager &nam, QUrl loginPage, QString email,
                                            QString password)
{
    QNetworkRequest get(loginPage);
    std::unique_ptr<QNetworkReply> page(nam.get(get));
    co_await page.get();
    const QString html = QString::fromUtf8(page->readAll());
    QByteArray form;
    const auto add = [&form](const QString &name, const QString &value) {
        form += (form.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(name) + "=" +
                QUrl::toPercentEncoding(value);
    };
    static const QRegularExpression hidden(
        QStringLiteral("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">"));
    for (auto match = hidden.globalMatch(html); match.hasNext();) {
        const auto m = match.next();
        add(m.captured(1), m.captured(2));
    }
    add(QStringLiteral("email"), email);
    add(QStringLiteral("password"), password);
    QNetworkRequest post(loginPage.resolved(QUrl(QStringLiteral("/login"))));
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(nam.post(post, form));
    co_await reply.get();
    co_return QString::fromUtf8(reply->rawHeader("Location"));
}

// Starts the second program process with the callback URL; its exit code and output.
// How the second process ended: its exit code once it has exited by itself, -1 when it did not
// (it never started, crashed, or was still running at the time-out and was killed).
struct ForwardResult
{
    int exitCode = -1;
    QByteArray output;
};

inline QCoro::Task<ForwardResult> forwardInSecondProcess(QString url)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TOVRIK_FORWARD_CALLBACK), {url});
    // A ceiling for a broken run only: a loaded machine (or a sanitizer build) starts it slowly.
    const bool exited = co_await qCoro(process).waitForFinished(15000);
    if (!exited && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
    const bool normal = exited && process.exitStatus() == QProcess::NormalExit;
    co_return ForwardResult{normal ? process.exitCode() : -1, process.readAll()};
}

// A private runtime directory for the callback socket, as the session's own would be.
class PrivateRuntimeDir
{
public:
    PrivateRuntimeDir() { qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8()); }
    QTemporaryDir dir;
};
