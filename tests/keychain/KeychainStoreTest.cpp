/*
 * Drives the keychain-backed credential store against the Secret Service of the running session.
 * An item is found by its service name and an account string made from the server's origin, so two
 * store objects built with the same pair see the same item. The tests use the store directly, then
 * beneath a full Account sign-in, and last through a child process that has no session bus. Store
 * and account calls return coroutine tasks, which QCoro::waitFor runs to their end before the next
 * step.
 */
#include "../account/LiveServer.h"

#include "Tovrik/account/KeychainCredentialStore.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

namespace {

using State = Account::State;

const QString service = QStringLiteral("app.tovrik.Tovrik");

// What the store holds, as one text: the token, "<none>", or "<failed: why>".
QString held(CredentialStore &store)
{
    // A load has three outcomes: an error, success with nothing stored, and success with a token.
    // Folding them into one text lets a failed comparison show the reason.
    const auto loaded = QCoro::waitFor(store.load());
    if (!loaded)
        return QStringLiteral("<failed: ") + loaded.error().text + QStringLiteral(">");
    return loaded->value_or(QStringLiteral("<none>"));
}

class KeychainStoreTest : public ::testing::Test
{
protected:
    KeychainCredentialStore store{service, QStringLiteral("http://127.0.0.1:1")};

    // Also runs after a failed ASSERT, so a token left halfway through a test does not break the
    // next one's expectation of an empty store.
    void TearDown() override { QCoro::waitFor(store.remove()); }
};

TEST_F(KeychainStoreTest, SavesReplacesLoadsAndDeletes)
{
    ASSERT_EQ(held(store), QStringLiteral("<none>")) << "no Secret Service in this session?";
    ASSERT_TRUE(QCoro::waitFor(store.save(QStringLiteral("first"))));
    // Saving over an existing item must replace it, and the accented letter shows that text beyond
    // ASCII comes back unchanged.
    ASSERT_TRUE(QCoro::waitFor(store.save(QStringLiteral("second \u00e9"))));
    EXPECT_EQ(held(store), QStringLiteral("second \u00e9"));
    EXPECT_TRUE(QCoro::waitFor(store.remove()));
    EXPECT_EQ(held(store), QStringLiteral("<none>"));
    EXPECT_TRUE(QCoro::waitFor(store.remove())); // nothing there is still a success
}

TEST_F(KeychainStoreTest, EachServerOriginHasItsOwnItem)
{
    KeychainCredentialStore other(
        service, KeychainCredentialStore::accountFor(QUrl(QStringLiteral("https://b.example/x"))));
    ASSERT_TRUE(QCoro::waitFor(store.save(QStringLiteral("for one"))));
    ASSERT_TRUE(QCoro::waitFor(other.save(QStringLiteral("for other"))));
    EXPECT_EQ(held(store), QStringLiteral("for one"));
    EXPECT_EQ(held(other), QStringLiteral("for other"));
    // TearDown removes the item of the fixture's own store; this second item has to be removed
    // here.
    QCoro::waitFor(other.remove());
}

TEST(KeychainAccountTest, OriginIsSchemeHostAndPortOnly)
{
    EXPECT_EQ(KeychainCredentialStore::accountFor(QUrl(QStringLiteral("https://tovrik.example/api/"))),
              QStringLiteral("https://tovrik.example"));
    EXPECT_EQ(KeychainCredentialStore::accountFor(QUrl(QStringLiteral("http://127.0.0.1:8484/base?x=1"))),
              QStringLiteral("http://127.0.0.1:8484"));
    // An international host is written in its ASCII form.
    EXPECT_EQ(KeychainCredentialStore::accountFor(QUrl(QStringLiteral("https://b\u00fccher.example"))),
              QStringLiteral("https://xn--bcher-kva.example"));
}

TEST(KeychainSessionTest, TheSessionSurvivesARestartOfTheProgram)
{
    LiveServer live;
    QNetworkAccessManager nam; // the browser's
    HttpSession http;          // the program's
    const QString origin = KeychainCredentialStore::accountFor(live.url());
    {
        // This Account and its store object are gone at the end of the block; the second Account
        // gets a new store on the same service and origin.
        Account account(live.url(), std::make_shared<KeychainCredentialStore>(service, origin),
                        sessionTransport(&http));
        const SignInAttempt attempt = account.beginSignIn(QStringLiteral("tovrik://auth/callback"));
        const QString callback = QCoro::waitFor(submitLoginForm(
            nam, attempt.url, QStringLiteral("ana@example.com"), QStringLiteral("correct horse")));
        // Takes the same attempt that produced the login address, together with the callback the
        // login form led to.
        ASSERT_TRUE(QCoro::waitFor(account.completeSignIn(callback, attempt)));
    }
    Account restarted(live.url(), std::make_shared<KeychainCredentialStore>(service, origin),
                      sessionTransport(&http));
    QCoro::waitFor(restarted.refreshSession());
    EXPECT_EQ(restarted.state(), State::signedIn(QStringLiteral("ana@example.com"), Access::tester));

    QCoro::waitFor(restarted.signOut());
    EXPECT_FALSE(restarted.credentialsLeftInStore());
    KeychainCredentialStore again(service, origin);
    EXPECT_EQ(held(again), QStringLiteral("<none>"));
}

// Without a Secret Service the store fails, and nothing lands on disk in its place.
TEST(KeychainWithoutSecretServiceTest, FailsAndWritesNothing)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Names a socket that does not exist in the empty folder, so no session bus can be reached.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.path() + "/no-bus");
    environment.insert(QStringLiteral("HOME"), home.path());
    // With HOME and these folders all under the temporary one, a file written as a fallback would
    // turn up in the search below.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), home.path() + "/" + name);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(TOVRIK_KEYCHAIN_PROBE), {QStringLiteral("save")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 1) << probe.readAll().toStdString();
    QStringList written;
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    EXPECT_TRUE(written.isEmpty()) << written.join(' ').toStdString();
}

} // namespace
