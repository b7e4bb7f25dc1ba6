/*
 * Compares the committed English translation table with a list of the texts and comments it must
 * hold, and checks that a table is found for a list of languages. The table is read as XML from
 * the source tree into a map from text to comment, and the expected rows are then looked up in it
 * one by one. Text and comment must both match exactly, so rewording either means changing the
 * table and this list together.
 */
#include "TovrikCore/app/CoreStrings.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>

namespace {

// source text -> translator comment, of the messages filed under the core's context.
std::map<QString, QString> coreMessages()
{
    // The macro is a string literal, so the path is joined at compile time. It points into the
    // source tree, so the test reads the committed file and not a built copy.
    QFile file(QStringLiteral(TOVRIK_SOURCE_DIR "/translations/TovrikCore_en.ts"));
    // A file that cannot be opened gives an empty map. The test then fails on its first row as if
    // that text were missing, so check the path first when this happens.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::map<QString, QString> messages;
    QXmlStreamReader xml(&file);
    // These outlive a single element. The context's name comes once, ahead of its messages, and
    // applies to all of them until the next name is read; source and comment belong to one
    // message.
    QString context, source, comment;
    // atEnd() is also true after a parse error, so a malformed file ends the loop instead of
    // running forever. The messages read up to that point are still returned.
    while (!xml.atEnd()) {
        xml.readNext();
        // Values are collected at start tags and filed at the message's end tag, because only
        // there are both its source and its comment known.
        if (xml.isStartElement()) {
            // readElementText() reads on to the matching end tag, so the loop carries on behind
            // the element. It also resolves XML entities, so an escaped apostrophe in the table
            // compares equal to the plain one in the list below.
            if (xml.name() == u"name")
                context = xml.readElementText();
            else if (xml.name() == u"source")
                source = xml.readElementText();
            else if (xml.name() == u"extracomment")
                comment = xml.readElementText();
            else if (xml.name() == u"message")
                source.clear(), comment.clear();
        } else if (xml.isEndElement() && xml.name() == u"message" && context == u"TovrikCore") {
            // Both strings were cleared when this message began. One without an extracomment is
            // therefore filed with an empty comment and does not inherit that of the message
            // before. Other contexts are skipped, since they may hold the same text with another
            // comment. If a text occurs twice in this context, the later message wins.
            messages[source] = comment;
        }
    }
    return messages;
}

// The committed table is what translators get: every core text must be in it, under the core's
// context, with the comment that tells where it appears.
TEST(CoreStrings, TableListsTheCoreTextsWithTheirComments)
{
    // Read once for all rows; the loop below only searches it.
    const std::map<QString, QString> messages = coreMessages();
    // The texts stand as they do in the source, with %1 and %2 still unfilled. Similar wordings
    // are separate entries: "right Shift", "right ⇧ Shift" and "Right ⇧" each need a row, as do
    // "Step %1 of 4" and "Step %1 of 4. %2". Where a text is split over two lines, the compiler
    // joins the pieces, so the space at the end of the first piece is part of the key. The check
    // runs from this list to the table, so a message found only in the table does not fail it.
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
        {"right Shift", "The right Shift key in the middle of a sentence"},
        {"left Shift", "The left Shift key in the middle of a sentence"},
        {"right ⇧ Shift", "The right Shift key with its symbol in the middle of a sentence"},
        {"left ⇧ Shift", "The left Shift key with its symbol in the middle of a sentence"},
        {"Right ⇧", "A keycap label, the right Shift key and its symbol"},
        {"Left ⇧", "A keycap label, the left Shift key and its symbol"},
        {"Double-tap right Shift to correct it", "A tour step's title, it: the practice text"},
        {"Hold right Shift for half a second, then let go", "A tour step's title"},
        {"Double-tap left Shift to translate it", "A tour step's title, it: the practice text"},
        {"Hold left Shift for half a second, then let go", "A tour step's title"},
        {"Welcome to Tovrik", "The welcome tour's first screen: its heading, and what a screen reader hears"},
        {"Step %1 of 4. %2", "Screen reader, a tour step's number and title"},
        {"Allow Accessibility", "A screen reader, when the tour's accessibility screen is shown"},
        {"Sign in to Tovrik", "A screen reader, when the tour's sign-in screen is shown"},
        {"That's the tour", "A screen reader, when the tour's last screen is shown"},
        {"Double-tap the %1 first.",
         "Why the tour's Continue button is disabled; %1: right Shift or left Shift"},
        {"Hold the %1 and pick from the menu first.",
         "Why the tour's Continue button is disabled; %1: right Shift or left Shift"},
        {"Allow Accessibility, or choose Later, first.", "Why the tour's Continue button is disabled"},
        {"Sign in, or choose Not Now, first.", "Why the tour's Continue button is disabled"},
        {"That was the %1. Use the left one, marked below.",
         "A tour hint after the wrong Shift key; %1: the key that was used, right Shift"},
        {"That was the %1. Use the right one, marked below.",
         "A tour hint after the wrong Shift key; %1: the key that was used, left Shift"},
        {"Tap twice, and a little quicker.", "A tour hint after a single tap"},
        {"That press was too slow. Tap faster, under a third of a second.",
         "A tour hint after a press too long for a tap"},
        {"Almost. Keep holding until the small chip appears.", "A tour hint after a hold let go too early"},
        {"Held too long. Past two seconds the menu goes away, so let go sooner.",
         "A tour hint after a hold of two seconds or more"},
        {"Typing or clicking cancelled it. Press only the Shift key, nothing in between.",
         "A tour hint after another key or a click during a gesture"},
        {"Use one Shift key at a time.", "A tour hint after both Shift keys were held"},
        {"That was a double tap. Hold the key for half a second, then let go.",
         "A tour hint on a step that asks for a hold"},
        {"That was a hold. Tap twice, quickly.", "A tour hint on a step that asks for a double tap"},
        {"The chip is showing. Let go now.", "A tour hint while the Shift key is held long enough"},
        {"Menu closed. Hold the key again to reopen it.",
         "A tour hint after its menu closed without a choice"},
        {"Settings hides every language, so holding left Shift does nothing. Show some in Settings, "
         "Translate.",
         "A tour hint when the Translate Into menu has no entries"},
        {"Settings hides every style, so holding right Shift does nothing. Show some in Settings, Rewrite.",
         "A tour hint when the Rewrite As menu has no entries"},
        {"Two quick taps on the same Shift key, each under a third of a second.",
         "How to double-tap, in the tour's hint line"},
        {"Keep holding until a small chip appears at the text, then let go.",
         "How to hold, in the tour's hint line"},
        {"Fixes spelling, grammar and punctuation, then replaces the selected text.",
         "The correct step's explanation"},
        {"Opens Rewrite As. Pick a style with the pointer, the arrows and Return, or keys 1 to %1.",
         "The restyle step. The count is how many styles take a number key, at least 1"},
        {"Text in %1 goes to %2, the language you translate into.",
         "The translate step's explanation; %1 and %2: language names"},
        {"Text in any other language goes to %1, the language you write in.",
         "The translate step's explanation; %1: a language name"},
        {"Opens Translate Into. Pick any language, for this one selection.",
         "The translate-into step's explanation"},
        {"Corrected. Spelling, grammar and punctuation are fixed.", "The correct step done"},
        {"Rewritten as %1. Each style fixes errors too.", "The restyle step done, with the style picked"},
        {"Translated. A second double tap within 10 minutes would put your original back.",
         "The translate step done"},
        {"Already in %1, so the text stays as it is.",
         "The translate-into step done; %1: the language picked, which the text was in"},
        {"Translated into %1, whatever language the text was in.",
         "The translate-into step done; %1: the language picked"},
        {"Double-tap: correct spelling and grammar",
         "A row of the welcome screen, after the Right Shift key cap"},
        {"Double-tap right Shift: correct spelling and grammar",
         "A screen reader, a row of the welcome screen"},
        {"Hold: rewrite in another style", "A row of the welcome screen, after the Right Shift key cap"},
        {"Hold right Shift: rewrite in another style", "A screen reader, a row of the welcome screen"},
        {"Double-tap: translate, double-tap again to put the original back",
         "A row of the welcome screen, after the Left Shift key cap"},
        {"Double-tap left Shift: translate, double-tap again to put the original back",
         "A screen reader, a row of the welcome screen"},
        {"Hold: translate into a language", "A row of the welcome screen, after the Left Shift key cap"},
        {"Hold left Shift: translate into a language", "A screen reader, a row of the welcome screen"},
        {"%1: tap, tap", "Under the tour's keyboard drawing, such as: left ⇧ Shift: tap, tap"},
        {"%1: hold", "Under the tour's keyboard drawing, such as: left ⇧ Shift: hold"},
        {"Select text in any app, tap a Shift key, and Tovrik corrects it or translates it right where it "
         "is.",
         "Under the welcome screen's heading"},
        {"The tour takes about a minute. Nothing in it is sent anywhere.",
         "The welcome screen's closing note"},
        {"Step %1 of 4", "A tour step's header line; %1: the step's number"},
        {"Keyboard drawing", "A screen reader, the tour's keyboard drawing"},
        {"%1 is marked", "A screen reader, the tour's keyboard drawing; %1: right Shift or left Shift"},
        {"Practice text, selected", "A screen reader, the tour's practice text"},
        {"This practice result is written in advance. Nothing leaves your computer.",
         "The tour's hint line while a practice run works"},
        {"Click in this window so it hears your keys.",
         "The tour's hint line while its window is not active"},
        {"Show Me", "A tour button that plays the step's gesture"},
        {"Skip Tour", "A tour button"},
        {"Continue", "A tour button"},
        {"Finish", "The tour's Continue button on its last screen"},
        {"Plays the gesture and completes this step.", "A screen reader, the tour's Show Me button"},
    };
    // The order of the rows affects only which failure is reported first, since each lookup is
    // independent.
    for (const auto &[source, comment] : expected) {
        // Adds the text to any failure inside the loop; without it a report would not tell which
        // row failed.
        SCOPED_TRACE(source);
        // The lookup takes the whole text and minds case and punctuation, so "Too many requests"
        // without its full stop would not be found. The literals hold characters such as ⇧ and are
        // decoded as UTF-8 to match what the XML reader returns.
        const auto it = messages.find(QString::fromUtf8(source));
        // This has to stop the test, because the next line reads through the iterator and end()
        // has no entry. The first missing text therefore hides the rows after it.
        ASSERT_NE(it, messages.end());
        // A wrong comment does not stop the loop, so one run lists all of them up to the first
        // missing text.
        EXPECT_EQ(it->second, QString::fromUtf8(comment));
    }
}

TEST(CoreStrings, ShippedTableIsFoundByLanguage)
{
    // Languages are tried beyond the first: "xx-YY" has no table, so the search goes on to
    // "en-US". That one is accepted although the committed file is named for plain "en", without a
    // region.
    EXPECT_TRUE(CoreStrings::install({"xx-YY", "en-US"}));
    // The counterpart to the line above: with "xx-YY" alone the result is false. This shows that
    // an unknown language is reported to the caller, and that the success before came from
    // "en-US".
    EXPECT_FALSE(CoreStrings::install({"xx-YY"}));
}

} // namespace
