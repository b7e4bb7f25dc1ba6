#include "TovrikCore/app/CoreStrings.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>

namespace {

// source text -> translator comment, of the messages filed under the core's context.
std::map<QString, QString> coreMessages()
{
    QFile file(QStringLiteral(TOVRIK_SOURCE_DIR "/translations/TovrikCore_en.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::map<QString, QString> messages;
    QXmlStreamReader xml(&file);
    QString context, source, comment;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"name")
                context = xml.readElementText();
            else if (xml.name() == u"source")
                source = xml.readElementText();
            else if (xml.name() == u"extracomment")
                comment = xml.readElementText();
            else if (xml.name() == u"message")
                source.clear(), comment.clear();
        } else if (xml.isEndElement() && xml.name() == u"message" && context == u"TovrikCore") {
            messages[source] = comment;
        }
    }
    return messages;
}

// The committed table is what translators get: every core text must be in it, under the core's
// context, with the comment that tells where it appears.
TEST(CoreStrings, TableListsTheCoreTextsWithTheirComments)
{
    const std::map<QString, QString> messages = coreMessages();
    const std::pair<const char *, const char *> expected[] = {
        {"The model answered with HTTP %1.", "An error, with the HTTP status code"},
        {"The model sent back nothing.", "An error"},
        {"The model's reply was cut short.", "An error"},
        {"The server refused the developer token.", "An error"},
        {"The text is too long.", "An error"},
        {"Too many requests.", "An error"},
        {"The model failed.", "An error"},
        {"The account is on the waitlist.", "An error"},
        {"Sign in to use Tovrik.", "An error"},
        {"Professional", "A rewrite style, in the Rewrite As menu"},
        {"Concise", "A rewrite style, in the Rewrite As menu"},
        {"Clearer", "A rewrite style, in the Rewrite As menu"},
        {"Email", "A rewrite style, in the Rewrite As menu"},
        {"Polished and formal enough for work.", "What the Professional style does"},
        {"The same in fewer words, every fact kept.", "What the Concise style does"},
        {"Put in order, in paragraphs and lists, in your own words.", "What the Clearer style does"},
        {"Ready to send: a greeting, short paragraphs and a sign-off.", "What the Email style does"},
    };
    for (const auto &[source, comment] : expected) {
        SCOPED_TRACE(source);
        const auto it = messages.find(QString::fromUtf8(source));
        ASSERT_NE(it, messages.end());
        EXPECT_EQ(it->second, QString::fromUtf8(comment));
    }
}

TEST(CoreStrings, ShippedTableIsFoundByLanguage)
{
    EXPECT_TRUE(CoreStrings::install({"xx-YY", "en-US"}));
    EXPECT_FALSE(CoreStrings::install({"xx-YY"}));
}

} // namespace
