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
</context>
</TS>
