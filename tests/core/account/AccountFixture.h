/*
 * Gives account tests an account that runs on a scripted server, a scripted credential store and a
 * clock the test moves by hand. The store is shared between test and account, so a test can plant
 * a session and see whether it was kept or deleted. The account reads the time and reports its
 * changes through callbacks into the fixture. Signing in with a stored token is the usual first
 * step and leaves the request and change counts at zero.
 */
#pragma once

#include "FakeAccountTransport.h"

#include "TovrikCore/account/Account.h"
#include "TovrikCore/account/MemoryCredentialStore.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

// A store whose operations can be made to fail, counting what it was asked.
class ScriptedStore final : public CredentialStore
{
public:
    // Open to the tests, which can set or read it without adding to the counts below.
    std::optional<QString> value;
    bool failLoad = false, failSave = false, failRemove = false;
    int loads = 0, saves = 0, removes = 0;

    QCoro::Task<std::expected<std::optional<QString>, CredentialStoreFailure>> load() override
    {
        // Counted before the failure check, so failed attempts count too; save and remove do the
        // same.
        ++loads;
        if (failLoad)
            co_return std::unexpected(CredentialStoreFailure{5, QStringLiteral("locked")});
        co_return std::optional<QString>(value);
    }
    QCoro::Task<std::expected<void, CredentialStoreFailure>> save(QString token) override
    {
        ++saves;
        if (failSave)
            co_return std::unexpected(CredentialStoreFailure{5, QStringLiteral("locked")});
        // A failed save returns before this line and leaves the old value in place.
        value = token;
        co_return {};
    }
    QCoro::Task<std::expected<void, CredentialStoreFailure>> remove() override
    {
        ++removes;
        if (failRemove)
            co_return std::unexpected(CredentialStoreFailure{5, QStringLiteral("locked")});
        value.reset();
        co_return {};
    }
};

class AccountTest : public ::testing::Test
{
protected:
    static constexpr double start = 1'800'000'000;

    FakeAccountTransport server;
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    double now = start;
    int changes = 0;
    // Must stay below the members above: makeAccount uses the server and the store while the
    // fixture is being built, and the account is destroyed before them.
    std::unique_ptr<Account> account = makeAccount(QUrl(QStringLiteral("https://tovrik.example")));

    std::unique_ptr<Account> makeAccount(const QUrl &base)
    {
        // The clock callback reads the member on each call, so \"now += 40\" takes effect at once.
        // It captures the fixture, which the account must therefore not outlive.
        auto made = std::make_unique<Account>(
            base, store, server.transport(), [this] { return now; }, &Account::sha256);
        made->setOnChange([this](const Account::State &) { ++changes; });
        return made;
    }

    // Answers each endpoint with the given replies; anything else is a 404.
    void answer(
        std::function<std::expected<HttpResponse, NetworkError>(const QString &path, const HttpRequest &)> f)
    {
        server.handler = [f](const HttpRequest &r) { return f(r.url.path(), r); };
    }

    // A null level leaves the access claim out. The fixed format with three decimals matters: by
    // default 1800003600 would be written as 1.8e+09 and lose its last digits.
    static QString accessToken(const char *access, double exp)
    {
        return tokenWithPayload(QByteArray("{\"exp\":") + QByteArray::number(exp, 'f', 3) +
                                (access ? QByteArray(",\"access\":\"") + access + "\"" : QByteArray()) + "}");
    }

    void
    signInWithStoredToken(const QByteArray &sessionReply = R"({"user":{"email":"a@b.c","access":"user"}})")
    {
        store->value = QStringLiteral("session-1");
        auto previous = server.handler;
        server.handler = [sessionReply](const HttpRequest &) { return HttpResponse{200, {}, sessionReply}; };
        QCoro::waitFor(account->refreshSession());
        // A handler the test had set before comes back, and the traces of the sign-in are wiped.
        // The store's own counts are not reset.
        server.handler = previous;
        server.requests.clear();
        changes = 0;
    }
};

inline void PrintTo(const Account::State &state, std::ostream *os)
{
    *os << (state.isSignedIn()
                ? "signedIn(" + state.email().value_or(QStringLiteral("-")).toStdString() + ", " +
                      (state.access() ? accessName(*state.access()).toStdString() : "-") + ")"
                : std::string("signedOut"));
}
