<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TovrikCore</name>
    <message>
        <source>The model answered with HTTP %1.</source>
        <extracomment>An error, with the HTTP status code</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model sent back nothing.</source>
        <extracomment>An error</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model&apos;s reply was cut short.</source>
        <extracomment>An error</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server refused the developer token.</source>
        <extracomment>An error</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text is too long.</source>
        <extracomment>An error</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many requests.</source>
        <extracomment>An error</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model failed.</source>
        <extracomment>An error</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account is on the waitlist.</source>
        <extracomment>An error</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in to use Tovrik.</source>
        <extracomment>An error</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Professional</source>
        <extracomment>A rewrite style, in the Rewrite As menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Concise</source>
        <extracomment>A rewrite style, in the Rewrite As menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clearer</source>
        <extracomment>A rewrite style, in the Rewrite As menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <extracomment>A rewrite style, in the Rewrite As menu</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polished and formal enough for work.</source>
        <extracomment>What the Professional style does</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The same in fewer words, every fact kept.</source>
        <extracomment>What the Concise style does</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put in order, in paragraphs and lists, in your own words.</source>
        <extracomment>What the Clearer style does</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready to send: a greeting, short paragraphs and a sign-off.</source>
        <extracomment>What the Email style does</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>right Shift</source>
        <extracomment>The right Shift key in the middle of a sentence</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>left Shift</source>
        <extracomment>The left Shift key in the middle of a sentence</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>right ⇧ Shift</source>
        <extracomment>The right Shift key with its symbol in the middle of a sentence</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>left ⇧ Shift</source>
        <extracomment>The left Shift key with its symbol in the middle of a sentence</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right ⇧</source>
        <extracomment>A keycap label, the right Shift key and its symbol</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left ⇧</source>
        <extracomment>A keycap label, the left Shift key and its symbol</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-tap right Shift to correct it</source>
        <extracomment>A tour step&apos;s title, it: the practice text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold right Shift for half a second, then let go</source>
        <extracomment>A tour step&apos;s title</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-tap left Shift to translate it</source>
        <extracomment>A tour step&apos;s title, it: the practice text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold left Shift for half a second, then let go</source>
        <extracomment>A tour step&apos;s title</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome to Tovrik</source>
        <extracomment>The welcome tour&apos;s first screen: its heading, and what a screen reader hears</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step %1 of 4. %2</source>
        <extracomment>Screen reader, a tour step&apos;s number and title</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow Accessibility</source>
        <extracomment>A screen reader, when the tour&apos;s accessibility screen is shown</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in to Tovrik</source>
        <extracomment>A screen reader, when the tour&apos;s sign-in screen is shown</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That&apos;s the tour</source>
        <extracomment>A screen reader, when the tour&apos;s last screen is shown</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-tap the %1 first.</source>
        <extracomment>Why the tour&apos;s Continue button is disabled; %1: right Shift or left Shift</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold the %1 and pick from the menu first.</source>
        <extracomment>Why the tour&apos;s Continue button is disabled; %1: right Shift or left Shift</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow Accessibility, or choose Later, first.</source>
        <extracomment>Why the tour&apos;s Continue button is disabled</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in, or choose Not Now, first.</source>
        <extracomment>Why the tour&apos;s Continue button is disabled</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That was the %1. Use the left one, marked below.</source>
        <extracomment>A tour hint after the wrong Shift key; %1: the key that was used, right Shift</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That was the %1. Use the right one, marked below.</source>
        <extracomment>A tour hint after the wrong Shift key; %1: the key that was used, left Shift</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tap twice, and a little quicker.</source>
        <extracomment>A tour hint after a single tap</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That press was too slow. Tap faster, under a third of a second.</source>
        <extracomment>A tour hint after a press too long for a tap</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Almost. Keep holding until the small chip appears.</source>
        <extracomment>A tour hint after a hold let go too early</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Held too long. Past two seconds the menu goes away, so let go sooner.</source>
        <extracomment>A tour hint after a hold of two seconds or more</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typing or clicking cancelled it. Press only the Shift key, nothing in between.</source>
        <extracomment>A tour hint after another key or a click during a gesture</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use one Shift key at a time.</source>
        <extracomment>A tour hint after both Shift keys were held</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That was a double tap. Hold the key for half a second, then let go.</source>
        <extracomment>A tour hint on a step that asks for a hold</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That was a hold. Tap twice, quickly.</source>
        <extracomment>A tour hint on a step that asks for a double tap</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The chip is showing. Let go now.</source>
        <extracomment>A tour hint while the Shift key is held long enough</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu closed. Hold the key again to reopen it.</source>
        <extracomment>A tour hint after its menu closed without a choice</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings hides every language, so holding left Shift does nothing. Show some in Settings, Translate.</source>
        <extracomment>A tour hint when the Translate Into menu has no entries</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings hides every style, so holding right Shift does nothing. Show some in Settings, Rewrite.</source>
        <extracomment>A tour hint when the Rewrite As menu has no entries</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Two quick taps on the same Shift key, each under a third of a second.</source>
        <extracomment>How to double-tap, in the tour&apos;s hint line</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep holding until a small chip appears at the text, then let go.</source>
        <extracomment>How to hold, in the tour&apos;s hint line</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fixes spelling, grammar and punctuation, then replaces the selected text.</source>
        <extracomment>The correct step&apos;s explanation</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens Rewrite As. Pick a style with the pointer, the arrows and Return, or keys 1 to %1.</source>
        <extracomment>The restyle step. The count is how many styles take a number key, at least 1</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text in %1 goes to %2, the language you translate into.</source>
        <extracomment>The translate step&apos;s explanation; %1 and %2: language names</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text in any other language goes to %1, the language you write in.</source>
        <extracomment>The translate step&apos;s explanation; %1: a language name</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens Translate Into. Pick any language, for this one selection.</source>
        <extracomment>The translate-into step&apos;s explanation</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corrected. Spelling, grammar and punctuation are fixed.</source>
        <extracomment>The correct step done</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rewritten as %1. Each style fixes errors too.</source>
        <extracomment>The restyle step done, with the style picked</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Translated. A second double tap within 10 minutes would put your original back.</source>
        <extracomment>The translate step done</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already in %1, so the text stays as it is.</source>
        <extracomment>The translate-into step done; %1: the language picked, which the text was in</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Translated into %1, whatever language the text was in.</source>
        <extracomment>The translate-into step done; %1: the language picked</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-tap: correct spelling and grammar</source>
        <extracomment>A row of the welcome screen, after the Right Shift key cap</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-tap right Shift: correct spelling and grammar</source>
        <extracomment>A screen reader, a row of the welcome screen</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold: rewrite in another style</source>
        <extracomment>A row of the welcome screen, after the Right Shift key cap</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold right Shift: rewrite in another style</source>
        <extracomment>A screen reader, a row of the welcome screen</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-tap: translate, double-tap again to put the original back</source>
        <extracomment>A row of the welcome screen, after the Left Shift key cap</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-tap left Shift: translate, double-tap again to put the original back</source>
        <extracomment>A screen reader, a row of the welcome screen</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold: translate into a language</source>
        <extracomment>A row of the welcome screen, after the Left Shift key cap</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold left Shift: translate into a language</source>
        <extracomment>A screen reader, a row of the welcome screen</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: tap, tap</source>
        <extracomment>Under the tour&apos;s keyboard drawing, such as: left ⇧ Shift: tap, tap</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: hold</source>
        <extracomment>Under the tour&apos;s keyboard drawing, such as: left ⇧ Shift: hold</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select text in any app, tap a Shift key, and Tovrik corrects it or translates it right where it is.</source>
        <extracomment>Under the welcome screen&apos;s heading</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tour takes about a minute. Nothing in it is sent anywhere.</source>
        <extracomment>The welcome screen&apos;s closing note</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step %1 of 4</source>
        <extracomment>A tour step&apos;s header line; %1: the step&apos;s number</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyboard drawing</source>
        <extracomment>A screen reader, the tour&apos;s keyboard drawing</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is marked</source>
        <extracomment>A screen reader, the tour&apos;s keyboard drawing; %1: right Shift or left Shift</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Practice text, selected</source>
        <extracomment>A screen reader, the tour&apos;s practice text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This practice result is written in advance. Nothing leaves your computer.</source>
        <extracomment>The tour&apos;s hint line while a practice run works</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click in this window so it hears your keys.</source>
        <extracomment>The tour&apos;s hint line while its window is not active</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Me</source>
        <extracomment>A tour button that plays the step&apos;s gesture</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip Tour</source>
        <extracomment>A tour button</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue</source>
        <extracomment>A tour button</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish</source>
        <extracomment>The tour&apos;s Continue button on its last screen</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plays the gesture and completes this step.</source>
        <extracomment>A screen reader, the tour&apos;s Show Me button</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
