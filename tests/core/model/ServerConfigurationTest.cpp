/*
 * Checks how a server configuration is read from an info dictionary: which addresses are accepted,
 * and whether a developer token or an account supplies the credentials. Each row gives a
 * dictionary and the expected outcome, and a factory passed to fromInfo() records whether an
 * account was requested and for which URL. A final test covers equality of configurations, which
 * matters because accounts are shared objects and tokens are plain text.
 */
#include "RowName.h"
#include "ScriptedTransport.h"

#include <gtest/gtest.h>

namespace {

using Configuration = TovrikServerModel::Configuration;

// The three outcomes: no configuration at all, one with a developer token, or one that signs in
// through an account.
enum class Expect { none, token, account };

// The defaults let rejected rows stop after the outcome, and account rows leave out the token.
struct ConfigurationCase
{
    const char *name;
    InfoDictionary info;
    Expect expect;
    QString url = {};   // the base URL, when a configuration is expected
    QString token = {}; // the developer token, for Expect::token
};

using Rows::PrintTo;

class ServerConfiguration : public ::testing::TestWithParam<ConfigurationCase>
{
};

TEST_P(ServerConfiguration, FromTheInfoDictionary)
{
    const ConfigurationCase &c = GetParam();
    int accountsMade = 0;
    QUrl accountURL;
    // The factory counts its calls, so the test notices an account that is created and then thrown
    // away.
    const auto configuration = Configuration::fromInfo(c.info, [&](const QUrl &url) {
        ++accountsMade;
        accountURL = url;
        return std::make_shared<FakeAccount>();
    });
    switch (c.expect) {
    case Expect::none:
        EXPECT_FALSE(configuration.has_value());
        // A rejected address must not create an account either.
        EXPECT_EQ(accountsMade, 0);
        // Leaves before the shared checks below, which read a configuration that does not exist
        // here.
        return;
    case Expect::token:
        ASSERT_TRUE(configuration.has_value());
        // The pointer is null when the credentials are of the other kind, so this has to hold
        // before the text is read.
        ASSERT_NE(configuration->credentials.token(), nullptr);
        EXPECT_EQ(*configuration->credentials.token(), c.token);
        EXPECT_EQ(accountsMade, 0);
        break;
    case Expect::account:
        ASSERT_TRUE(configuration.has_value());
        EXPECT_NE(configuration->credentials.account(), nullptr);
        EXPECT_EQ(accountsMade, 1);
        // The account is made for the same trimmed URL that ends up as the base URL.
        EXPECT_EQ(accountURL, QUrl(c.url));
        break;
    }
    EXPECT_EQ(configuration->baseURL, QUrl(c.url));
    // No row sets a timeout, so this is the default.
    EXPECT_EQ(configuration->timeout, 20.0);
}

// With https any host will do; plain http is accepted only for this machine: localhost in any
// case, [::1] and any 127.x.x.x address. Elsewhere the token would travel unencrypted, and names
// that merely start like a loopback host, such as localhost.model.example, are refused. Only
// spaces and tabs are trimmed, so a trailing line break rejects the URL. A token that is missing,
// blank or not text means an account rather than an error. "localhost:8484" fails because the part
// before the colon reads as a scheme, leaving no host.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerConfiguration,
    ::testing::Values(
        ConfigurationCase{"httpsWithToken",
                          {{"TovrikServerURL", "https://model.example/"}, {"TovrikServerToken", "dev"}},
                          Expect::token,
                          "https://model.example/",
                          "dev"},
        ConfigurationCase{
            "trimmedOfSpacesAndTabs",
            {{"TovrikServerURL", " \thttps://model.example/base\t "}, {"TovrikServerToken", "\t dev  "}},
            Expect::token,
            "https://model.example/base",
            "dev"},
        ConfigurationCase{"noTokenMeansAccount",
                          {{"TovrikServerURL", "https://model.example"}},
                          Expect::account,
                          "https://model.example"},
        ConfigurationCase{"blankTokenMeansAccount",
                          {{"TovrikServerURL", "https://model.example"}, {"TovrikServerToken", " \t "}},
                          Expect::account,
                          "https://model.example"},
        ConfigurationCase{"tokenNotTextMeansAccount",
                          {{"TovrikServerURL", "https://model.example"}, {"TovrikServerToken", 42}},
                          Expect::account,
                          "https://model.example"},
        ConfigurationCase{"loopbackHttp",
                          {{"TovrikServerURL", "http://127.0.0.1:8484/"}, {"TovrikServerToken", "d"}},
                          Expect::token,
                          "http://127.0.0.1:8484/",
                          "d"},
        ConfigurationCase{"anyOf127",
                          {{"TovrikServerURL", "http://127.8.9.10/"}, {"TovrikServerToken", "d"}},
                          Expect::token,
                          "http://127.8.9.10/",
                          "d"},
        ConfigurationCase{"localhostHttp",
                          {{"TovrikServerURL", "http://LocalHost:9/"}, {"TovrikServerToken", "d"}},
                          Expect::token,
                          "http://LocalHost:9/",
                          "d"},
        ConfigurationCase{"ipv6LoopbackHttp",
                          {{"TovrikServerURL", "http://[::1]:9/"}, {"TovrikServerToken", "d"}},
                          Expect::token,
                          "http://[::1]:9/",
                          "d"},
        ConfigurationCase{"missing", {}, Expect::none},
        ConfigurationCase{"onlySpaces", {{"TovrikServerURL", "   "}}, Expect::none},
        ConfigurationCase{"notText", {{"TovrikServerURL", 8484}}, Expect::none},
        ConfigurationCase{"noScheme", {{"TovrikServerURL", "model.example"}}, Expect::none},
        ConfigurationCase{
            "lineBreakNotTrimmed", {{"TovrikServerURL", "https://model.example/\n"}}, Expect::none},
        ConfigurationCase{"httpElsewhereWouldLeakTheToken",
                          {{"TovrikServerURL", "http://model.example/"}, {"TovrikServerToken", "d"}},
                          Expect::none},
        ConfigurationCase{"httpToPrivateAddress", {{"TovrikServerURL", "http://10.0.0.1/"}}, Expect::none},
        ConfigurationCase{
            "localhostLookalike", {{"TovrikServerURL", "http://localhost.model.example/"}}, Expect::none},
        ConfigurationCase{
            "loopbackLookalike", {{"TovrikServerURL", "http://127.0.0.1.model.example/"}}, Expect::none},
        ConfigurationCase{"otherScheme", {{"TovrikServerURL", "ftp://model.example/"}}, Expect::none},
        ConfigurationCase{"schemeWithoutHost", {{"TovrikServerURL", "localhost:8484"}}, Expect::none}),
    RowName());

// Two configurations are equal when they hold the very same account object. A second FakeAccount
// with identical contents makes them differ, whereas tokens are compared by their text.
TEST(ServerConfiguration, AccountsCompareByIdentity)
{
    // Kept in a variable so that both configurations below can share one object.
    const auto account = std::make_shared<FakeAccount>();
    const QUrl url("https://model.example/");
    const Configuration first{url, TovrikServerModel::Credentials::account(account)};
    EXPECT_EQ(first, (Configuration{url, TovrikServerModel::Credentials::account(account)}));
    EXPECT_NE(first,
              (Configuration{url, TovrikServerModel::Credentials::account(std::make_shared<FakeAccount>())}));
    EXPECT_EQ((Configuration{url, TovrikServerModel::Credentials::token("a")}),
              (Configuration{url, TovrikServerModel::Credentials::token("a")}));
    EXPECT_NE((Configuration{url, TovrikServerModel::Credentials::token("a")}),
              (Configuration{url, TovrikServerModel::Credentials::token("b")}));
}

} // namespace
