// The Account tab's layouts against the real stand-in server: what a screen reader finds in each
// mode and state, and signing out.
#include "DesktopWait.h"
#include "RowName.h"
#include "SettingsHost.h"
#include "tests/account/LiveServer.h"

#include <QCryptographicHash>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// A session of `email` on the server, as a finished browser sign-in leaves it.
QString sessionOf(AccountDirectory &directory, const std::string &email, const std::string &password)
{
    // A PKCE verifier: the sign-in gets its hash, the exchange the plain text. 64 characters lie
    // within the 43 to 128 that PKCE allows.
    const QByteArray verifier(64, 'v');
    // The S256 form of the challenge: the 32-byte digest is 44 characters in base64, and 43 once
    // the closing "=" is left off. The URL alphabet and the missing padding are part of the form,
    // so plain toBase64() would give a different challenge.
    const QByteArray challenge =
        QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const auto code =
        directory.signInWithPassword(email, password, "state", challenge.toStdString(), "127.0.0.1");
    // A refused sign-in and a refused exchange both end as an empty string, which open() reports
    // as a failed expectation.
    if (!code)
        return {};
    const auto exchanged = directory.exchange(code->code, "state", verifier.toStdString());
    return exchanged ? QString::fromStdString(exchanged->sessionToken) : QString();
}

// One row of the parametrised test: how to start the host, and what its Account tab must and must
// not show.
struct LayoutCase
{
    const char *name;
    // The order counts: open() and the test read `mode >= signedOut` as "has a server". A new mode
    // that uses the server goes after signedOut, one without it goes before.
    enum Mode { unconfigured, token, signedOut, tester, waitlisted } mode;
    QStringList shown;  // names on screen
    QStringList absent; // names that must not be
    QString access;     // the access row's value; empty: no row
};

using Rows::PrintTo;

// Owns what the host process depends on. The tests hold the host in a local variable, so it quits
// before the fixture takes down the server and removes the session file.
class AccountHost : public ::testing::Test
{
protected:
    // Turns the case's mode into host arguments and brings the Account tab to the front. It reads
    // nothing but `c.mode`; the lists are the test's to check. The expectations in it are EXPECT,
    // since gtest's ASSERT macros need a function that returns void.
    std::unique_ptr<SettingsHost> open(const LayoutCase &c)
    {
        QStringList arguments;
        if (c.mode == LayoutCase::token)
            arguments << "--token";
        if (c.mode >= LayoutCase::signedOut)
            arguments << "--server" << server.url().toString();
        if (c.mode == LayoutCase::tester || c.mode == LayoutCase::waitlisted) {
            const QString session = c.mode == LayoutCase::tester
                                        ? sessionOf(*server.directory, "ana@example.com", "correct horse")
                                        : sessionOf(*server.directory, "ben@example.com", "battery staple");
            EXPECT_FALSE(session.isEmpty());
            // The file has no name until it is opened, and the write stays in this process's
            // buffer until the flush. Both must come before the launch, because the host opens the
            // file by its name.
            sessionFile.open();
            sessionFile.write(session.toUtf8());
            sessionFile.flush();
            arguments << "--session-file" << sessionFile.fileName();
        }
        QString error;
        auto host = SettingsHost::launch(arguments, &error);
        EXPECT_TRUE(host) << error.toStdString();
        // Tabs count from 0: General, Translate, Rewrite, Account.
        if (host)
            host->command("tab 3");
        return host;
    }

    LiveServer server;
    QTemporaryFile sessionFile;
};

class AccountTab : public AccountHost, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(AccountTab, ShowsTheLayoutOfItsModeAndState)
{
    const LayoutCase &c = GetParam();
    auto host = open(c);
    ASSERT_TRUE(host);
    // These waits come first: the checks for absent names below look once, without waiting, so
    // they mean something only when the layout is already up.
    for (const QString &name : c.shown)
        EXPECT_TRUE(host->waitFor(name)) << name.toStdString() << "\n"
                                         << host->names().join('\n').toStdString();
    for (const QString &name : c.absent)
        EXPECT_FALSE(ScreenReader::named(host->window(), name)) << name.toStdString();
    // The row is found by its title, and its value is the element's description: for the tester,
    // name "Access" and description "Tester".
    const Element access = ScreenReader::named(host->window(), "Access");
    if (c.access.isEmpty()) {
        EXPECT_FALSE(access);
    } else {
        ASSERT_TRUE(access);
        EXPECT_EQ(access.description(), c.access);
    }
    // Without a server there is nothing to ask; with one, the window asked when it opened.
    if (c.mode >= LayoutCase::signedOut)
        EXPECT_GE(server.count("/api/auth/get-session"), c.mode == LayoutCase::signedOut ? 0 : 1);
}

// One case for each Mode. The waitlist sentence is in `shown` for the waitlisted account and in
// `absent` for the tester, so a layout that ignored the account's state would fail one of the two.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AccountTab,
    ::testing::Values(
        LayoutCase{"unconfigured",
                   LayoutCase::unconfigured,
                   {"This build has no Tovrik server set, so it has no account."},
                   {"Sign In…", "Sign Out"},
                   {}},
        LayoutCase{"developerToken",
                   LayoutCase::token,
                   {"Developer token",
                    "This build signs its requests with a developer token, so it uses no account."},
                   {"Sign In…"},
                   {}},
        LayoutCase{
            "signedOut",
            LayoutCase::signedOut,
            {"Not signed in", "Sign In…",
             "Tovrik needs an account to correct and translate your text. Sign in or create one in your "
             "browser, with an email code or a passkey."},
            {"Sign Out"},
            {}},
        LayoutCase{"signedIn",
                   LayoutCase::tester,
                   {"ana@example.com", "Manage Passkeys…", "Delete Account…", "Sign Out",
                    "Passkeys, other sessions and account deletion are managed on the account page in your "
                    "browser."},
                   {"Sign In…",
                    "Corrections and translations start once your account leaves the waitlist. Settings "
                    "shows the change when you open it."},
                   "Tester"},
        LayoutCase{"waitlisted",
                   LayoutCase::waitlisted,
                   {"ben@example.com",
                    "Corrections and translations start once your account leaves the waitlist. "
                    "Settings shows the change when you open it."},
                   {"Sign In…"},
                   "On the waitlist"}));

// Runs on AccountHost, as it takes no parameter. The case's lists stay empty because open() looks
// at the mode alone.
TEST_F(AccountHost, SigningOutShowsTheSignedOutLayout)
{
    auto host = open(LayoutCase{"signedIn", LayoutCase::tester, {}, {}, {}});
    ASSERT_TRUE(host);
    Element signOut = host->waitFor("Sign Out", "push button");
    ASSERT_TRUE(signOut) << host->names().join('\n').toStdString();
    ASSERT_TRUE(signOut.act());
    // The new layout is awaited before the old address is checked, so a tab that merely went blank
    // would not pass.
    EXPECT_TRUE(host->waitFor("Sign In…", "push button")) << host->names().join('\n').toStdString();
    EXPECT_TRUE(host->waitGone("ana@example.com"));
}

} // namespace
