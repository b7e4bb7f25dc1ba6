/*
 * Turns the bytes of an RSS 2.0 update feed into a list of releases and picks the newest one above
 * the running build. parse() checks the size and the root element, walks the first channel and
 * hands each item to readItem(), which checks the fields as it reads them. Errors travel up as
 * readable messages, and the first one ends the parse, so a caller gets either the whole list or
 * none of it. newestUpdate() works on that list alone and does not depend on its order.
 */
#include "TovrikCore/updates/Appcast.h"

#include "TovrikCore/model/TovrikServerModel.h"

#include <QXmlStreamReader>

namespace Appcast {

namespace {

// Compares the namespace address and not the prefix, so the feed may bind any prefix to it.
bool isOurs(const QXmlStreamReader &xml, QStringView name)
{
    return xml.namespaceUri() == QLatin1String(namespaceURI) && xml.name() == name;
}

std::expected<qint64, QString> positiveNumber(QStringView text, const char *what)
{
    // A number too large for 64 bits also leaves ok false, so " 42 " gives 42 while "0", "-3",
    // "1.5" and an empty text are all refused.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        return std::unexpected(
            QStringLiteral("the feed's %1 is not a positive number").arg(QLatin1String(what)));
    return value;
}

// Expects the reader on the item's start tag. Each branch must consume its element to the end tag,
// or the loop would go on inside that element. Children may come in any order, and a repeated one
// overwrites the earlier value.
std::expected<AppcastItem, QString> readItem(QXmlStreamReader &xml, const QUrl &feedURL)
{
    AppcastItem item;
    bool haveBuild = false, haveEnclosure = false;
    QString title;
    while (xml.readNextStartElement()) {
        if (isOurs(xml, u"version")) {
            auto build = positiveNumber(xml.readElementText(), "build number");
            if (!build)
                return std::unexpected(build.error());
            item.buildNumber = *build;
            haveBuild = true;
        } else if (isOurs(xml, u"shortVersionString")) {
            item.displayVersionString = xml.readElementText().trimmed();
        } else if (isOurs(xml, u"releaseNotesLink")) {
            item.notesLink = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
            if (!item.notesLink.isValid() || !isSafeURL(item.notesLink))
                return std::unexpected(
                    QStringLiteral("the feed's release notes link is not an https address"));
        } else if (xml.namespaceUri().isEmpty() && xml.name() == u"description") {
            item.notes = xml.readElementText().trimmed();
        } else if (xml.namespaceUri().isEmpty() && xml.name() == u"title") {
            title = xml.readElementText().trimmed();
        } else if (xml.namespaceUri().isEmpty() && xml.name() == u"enclosure") {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QUrl url(attributes.value(QLatin1String("url")).toString(), QUrl::StrictMode);
            if (!url.isValid() || url.isEmpty())
                return std::unexpected(QStringLiteral("the feed's archive address is not an address"));
            // The address may be relative: "app.zip" is resolved against the feed's own address.
            // The check comes after resolving because a relative address has no scheme to judge.
            item.archiveURL = feedURL.resolved(url);
            if (!isSafeURL(item.archiveURL))
                return std::unexpected(
                    QStringLiteral("the feed's archive address is neither https nor http to this machine"));
            auto length = positiveNumber(attributes.value(QLatin1String("length")), "archive length");
            if (!length)
                return std::unexpected(length.error());
            if (*length > maxArchiveLength)
                return std::unexpected(
                    QStringLiteral("the feed's archive is larger than any release may be"));
            item.length = *length;
            // Decoding that aborts on an error yields an empty array, so the one size test below
            // covers a missing attribute, bad base64 and a wrong length. A fitting value has 88
            // base64 characters with padding.
            item.signature = QByteArray::fromBase64(
                attributes.value(QLatin1String(namespaceURI), QLatin1String("edSignature"))
                    .toString()
                    .toLatin1(),
                QByteArray::AbortOnBase64DecodingErrors);
            if (item.signature.size() != 64)
                return std::unexpected(
                    QStringLiteral("the feed's archive signature is missing or malformed"));
            haveEnclosure = true;
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loop ends in the same way at the item's end tag and at a parse error. Testing for the
    // error first keeps a broken feed from being reported as one that lacks a build number or
    // archive.
    if (xml.hasError())
        return std::unexpected(QStringLiteral("the feed is not well-formed XML: %1").arg(xml.errorString()));
    if (!haveBuild)
        return std::unexpected(QStringLiteral("a release in the feed has no build number"));
    if (!haveEnclosure)
        return std::unexpected(QStringLiteral("a release in the feed has no archive"));
    // Waits until the loop is over because the title may come after the version. With neither
    // given, build 120 is shown as "120".
    if (item.displayVersionString.isEmpty())
        item.displayVersionString = title.isEmpty() ? QString::number(item.buildNumber) : title;
    return item;
}

} // namespace

bool isSafeURL(const QUrl &url)
{
    return TovrikServerModel::Configuration::isSafeServerURL(url);
}

std::expected<QList<AppcastItem>, QString> parse(const QByteArray &bytes, const QUrl &feedURL)
{
    // Tested before the reader sees the bytes, so an oversized feed costs no parsing.
    if (bytes.size() > maxFeedSize)
        return std::unexpected(QStringLiteral("the feed is larger than any feed may be"));
    QXmlStreamReader xml(bytes);
    // Empty input has no root element and ends here too.
    if (!xml.readNextStartElement() || xml.name() != u"rss" ||
        xml.attributes().value(QLatin1String("version")) != u"2.0")
        return std::unexpected(QStringLiteral("the feed is not an RSS 2.0 document"));
    QList<AppcastItem> items;
    bool haveChannel = false;
    while (xml.readNextStartElement()) {
        // Only the first channel is read; later ones and other elements are skipped whole.
        if (xml.name() != u"channel" || haveChannel) {
            xml.skipCurrentElement();
            continue;
        }
        haveChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.namespaceUri().isEmpty() && xml.name() == u"item") {
                // One bad item fails the whole feed instead of being left out.
                auto item = readItem(xml, feedURL);
                if (!item)
                    return std::unexpected(item.error());
                items.append(std::move(*item));
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // Reading on to the end catches trailing garbage and unclosed elements.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::unexpected(QStringLiteral("the feed is not well-formed XML: %1").arg(xml.errorString()));
    if (!haveChannel)
        return std::unexpected(QStringLiteral("the feed has no channel"));
    // A channel without items is a success with an empty list.
    return items;
}

std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, qint64 runningBuild)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem &item : items) {
        // Both comparisons are strict. With build 10 running and items 9, 12, 11 and 12, the first
        // 12 wins; when nothing is newer, the result stays empty.
        if (item.buildNumber > runningBuild && (!newest || item.buildNumber > newest->buildNumber))
            newest = item;
    }
    return newest;
}

} // namespace Appcast
