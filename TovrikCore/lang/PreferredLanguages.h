#pragma once

#include <QString>
#include <QStringList>

// The locale variables that say which languages the user prefers, as the process sees them.
struct LocaleEnvironment
{
    QString language;   // LANGUAGE: a colon-separated list of locale names
    QString lcAll;      // LC_ALL
    QString lcMessages; // LC_MESSAGES
    QString lang;       // LANG

    static LocaleEnvironment current();
};

// The user's preferred languages as language tags, most preferred first ("pt-BR", "zh-TW"):
// the entries of LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, without repeats. "C" and "POSIX"
// name no language and are left out. Read anew on each call; may be empty.
QStringList preferredLanguages();
QStringList preferredLanguages(const LocaleEnvironment &environment);

// The language tag for one POSIX locale name ("pt_BR.UTF-8@euro" gives "pt-BR"), or an empty
// text when it names no language. Only letters, digits and hyphens survive, so a tag is always
// safe to put into a header.
QString languageTag(const QString &posixLocaleName);
