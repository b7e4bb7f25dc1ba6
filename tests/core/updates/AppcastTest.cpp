/*
 * Builds small appcast feeds in memory and checks what the parser makes of them, then checks
 * archive signatures against keys generated on the spot. item() and feed() assemble each feed as
 * text, so a test can spoil one detail and leave the rest valid. Parsing yields either the item
 * list or an error text, and newestUpdate() picks from that list. The signature half is
 * independent of the feeds: KeyPair signs real bytes with Ed25519, and verify() must tell them
 * from near misses.
 */
#include "TovrikCore/updates/Appcast.h"
#include "RowName.h"
#include "TovrikCore/updates/UpdateSignature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

const QUrl feedURL("https://updates.tovrik.app/appcast.xml");
// Stands above kMalformedFeeds because that table calls item() during static initialisation, which
// runs top to bottom within one source file. An Ed25519 signature is 64 bytes long.
const QByteArray signature64 = QByteArray(64, 'S').toBase64();

// The build number also makes the display version, so item(5) carries 5 and 1.0.5. An empty url,
// length or signature still writes the attribute, with an empty value.
QByteArray item(qint64 build, const QByteArray &enclosureExtra = {},
                const QByteArray &url = "Tovrik-2.tar.gz", const QByteArray &length = "1234",
                const QByteArray &signature = signature64)
{
    return "<item><title>Tovrik</title><tovrik:version>" + QByteArray::number(build) +
           "</tovrik:version><tovrik:shortVersionString>1.0." + QByteArray::number(build) +
           "</tovrik:shortVersionString><description>Fixes.\nMore fixes.</description>"
           "<enclosure url=\"" +
           url + "\" length=\"" + length + "\" type=\"application/x-gtar\" tovrik:edSignature=\"" +
           signature + "\" " + enclosureExtra + "/></item>";
}

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
           "xmlns:tovrik=\"https://tovrik.app/xml/appcast\"><channel>"
           "<title>Tovrik</title>" +
           items + "</channel></rss>";
}

TEST(Appcast, ReadsItemsAndPicksTheNewestNewerBuild)
{
    // The highest build sits in the middle, so taking the first or the last item would not pass.
    const auto items = Appcast::parse(feed(item(2) + item(5) + item(3)), feedURL);
    ASSERT_TRUE(items) << items.error().toStdString();
    ASSERT_EQ(items->size(), 3);
    const AppcastItem &first = items->at(0);
    EXPECT_EQ(first.buildNumber, 2);
    EXPECT_EQ(first.displayVersionString, "1.0.2");
    EXPECT_EQ(first.notes, "Fixes.\nMore fixes.");
    // The feed gives only a file name, which is resolved against the feed's own URL.
    EXPECT_EQ(first.archiveURL, QUrl("https://updates.tovrik.app/Tovrik-2.tar.gz"));
    EXPECT_EQ(first.length, 1234);
    EXPECT_EQ(first.signature, QByteArray(64, 'S'));

    // Only a strictly higher build counts: 5 is offered to builds 1 and 4, but not to 5 itself or
    // to 9.
    EXPECT_EQ(Appcast::newestUpdate(*items, 1)->buildNumber, 5);
    EXPECT_EQ(Appcast::newestUpdate(*items, 4)->buildNumber, 5);
    EXPECT_FALSE(Appcast::newestUpdate(*items, 5));
    EXPECT_FALSE(Appcast::newestUpdate(*items, 9));
    EXPECT_FALSE(Appcast::newestUpdate({}, 1));
}

// Plain http is accepted for an archive on the loopback host, while the plainHttpArchive row below
// expects an error for another host.
TEST(Appcast, LoopbackHttpArchivesAreAllowed)
{
    const auto items = Appcast::parse(feed(item(2, {}, "http://127.0.0.1:8484/updates/a.tar.gz")),
                                      QUrl("http://127.0.0.1:8484/updates/appcast.xml"));
    ASSERT_TRUE(items) << items.error().toStdString();
    EXPECT_EQ(items->at(0).archiveURL.port(), 8484);
}

struct MalformedCase
{
    const char *name;
    QByteArray xml;
};

using Rows::PrintTo;

class MalformedFeed : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedFeed, IsAnErrorNotACrash)
{
    const auto items = Appcast::parse(GetParam().xml, feedURL);
    EXPECT_FALSE(items);
    if (!items)
        EXPECT_FALSE(items.error().isEmpty());
}

// Many rows start from a valid feed and spoil one part. chopped(6) cuts exactly the closing rss
// tag. 99999999999999 fits in 64 bits, so a plain number parse is not enough to refuse it. The
// last row shows that one bad item fails the whole feed.
const MalformedCase kMalformedFeeds[] = {
    {"empty", ""},
    {"notXml", "hello"},
    {"html", "<html></html>"},
    {"rssWithoutVersion", "<rss><channel/></rss>"},
    {"noChannel", "<rss version=\"2.0\"></rss>"},
    {"unclosed", feed(item(2)).chopped(6)},
    {"trailingGarbage", feed(item(2)) + "<x>"},
    {"buildNotANumber", feed(item(2)).replace("<tovrik:version>2<", "<tovrik:version>two<")},
    {"buildNegative", feed(item(-3))},
    {"noBuild", feed(item(2)).replace("<tovrik:version>2</tovrik:version>", "")},
    {"noEnclosure", feed("<item><tovrik:version>2</tovrik:version></item>")},
    {"lengthMissing", feed(item(2, {}, "a.tar.gz", ""))},
    {"lengthNotANumber", feed(item(2, {}, "a.tar.gz", "12kB"))},
    {"lengthHuge", feed(item(2, {}, "a.tar.gz", "99999999999999"))},
    {"signatureMissing", feed(item(2, {}, "a.tar.gz", "12", ""))},
    {"signatureShort", feed(item(2, {}, "a.tar.gz", "12", QByteArray(10, 'x').toBase64()))},
    {"signatureNotBase64", feed(item(2, {}, "a.tar.gz", "12", "!!!!"))},
    {"plainHttpArchive", feed(item(2, {}, "http://example.com/a.tar.gz"))},
    {"fileArchive", feed(item(2, {}, "file:///etc/passwd"))},
    {"oneBadItemAmongGood", feed(item(2) + item(3, {}, "a", "x"))},
};

INSTANTIATE_TEST_SUITE_P(Cases, MalformedFeed, ::testing::ValuesIn(kMalformedFeeds), RowName());

// Keys and signatures made with OpenSSL here, so the check is against the real algorithm.
struct KeyPair
{
    QByteArray publicKey;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};

    KeyPair()
    {
        EVP_PKEY *raw = nullptr;
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &raw);
        EVP_PKEY_CTX_free(context);
        key.reset(raw);
        // size goes in as the buffer's capacity and comes back as the bytes written, so publicKey
        // must be resized before the call.
        size_t size = 32;
        publicKey.resize(32);
        EVP_PKEY_get_raw_public_key(raw, reinterpret_cast<unsigned char *>(publicKey.data()), &size);
    }
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(64, 0);
        size_t size = 64;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        // Ed25519 hashes internally, so no digest is named and the whole message goes through a
        // single EVP_DigestSign call.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }
};

TEST(UpdateSignature, AcceptsOnlyTheExactBytesUnderTheBuildsKey)
{
    const KeyPair ours, theirs;
    const QByteArray archive = QByteArray("release archive bytes").repeated(100);
    const QByteArray signature = ours.sign(archive);

    EXPECT_TRUE(UpdateSignature::verify(ours.publicKey, archive, signature));
    QByteArray tampered = archive;
    // Flips the lowest bit of the 'y' in the first "bytes", turning it into 'x'. The length stays
    // the same, so only the content differs.
    tampered[17] = tampered[17] ^ 1;
    EXPECT_FALSE(UpdateSignature::verify(ours.publicKey, tampered, signature));
    EXPECT_FALSE(UpdateSignature::verify(ours.publicKey, archive + "x", signature));
    EXPECT_FALSE(UpdateSignature::verify(ours.publicKey, archive, theirs.sign(archive)));
    EXPECT_FALSE(UpdateSignature::verify(theirs.publicKey, archive, signature));
    EXPECT_FALSE(UpdateSignature::verify(ours.publicKey, archive, signature.left(63)));
    EXPECT_FALSE(UpdateSignature::verify(QByteArray(32, 0), archive, signature));

    EXPECT_EQ(UpdateSignature::publicKey(QString::fromLatin1(ours.publicKey.toBase64())), ours.publicKey);
    EXPECT_FALSE(UpdateSignature::publicKey(QString()));
    EXPECT_FALSE(UpdateSignature::publicKey(QStringLiteral("not a key")));
    // Valid base64, but it decodes to 31 bytes where a key has 32.
    EXPECT_FALSE(UpdateSignature::publicKey(QString::fromLatin1(QByteArray(31, 'k').toBase64())));
}

} // namespace
