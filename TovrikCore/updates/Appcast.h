#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

// One release in the update feed: an RSS 2.0 <item> with our own elements.
//
//   <item>
//     <title>Tovrik 1.0.1</title>
//     <tovrik:version>2</tovrik:version>                      the build number
//     <tovrik:shortVersionString>1.0.1</tovrik:shortVersionString>
//     <tovrik:releaseNotesLink>https://…</tovrik:releaseNotesLink>  or <description>notes</description>
//     <enclosure url="…" length="123" type="application/x-gtar" tovrik:edSignature="base64"/>
//   </item>
struct AppcastItem
{
    qint64 buildNumber = 0;
    QString displayVersionString;
    QString notes;        // plain text, may be empty
    QUrl notesLink;       // may be empty
    QUrl archiveURL;      // absolute, resolved against the feed's address
    qint64 length = 0;    // the archive's exact size in bytes
    QByteArray signature; // Ed25519 over the archive's bytes, 64 bytes

    friend bool operator==(const AppcastItem &, const AppcastItem &) = default;
};

namespace Appcast {

inline constexpr auto namespaceURI = "https://tovrik.app/xml/appcast";
// No release archive may be larger than this; a feed that says otherwise is refused.
inline constexpr qint64 maxArchiveLength = qint64(512) << 20;
// The feed itself is a short list of releases.
inline constexpr qint64 maxFeedSize = qint64(1) << 20;

// Every item of the feed, in feed order. Anything malformed (not XML, not RSS 2.0, an item
// missing a field, a number that is not one, an archive address that is neither https nor http
// to this machine) makes the whole feed an error, in words for the log and the check window.
std::expected<QList<AppcastItem>, QString> parse(const QByteArray &xml, const QUrl &feedURL);

// The item with the highest build number above `runningBuild`, if any.
std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, qint64 runningBuild);

// Whether the feed or an archive may be fetched from `url`: https, or http to loopback only.
bool isSafeURL(const QUrl &url);

} // namespace Appcast
