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
</context>
</TS>
