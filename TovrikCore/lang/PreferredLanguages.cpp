/*
 * Reads the locale variables into a snapshot, splits them into candidate names in order of
 * preference, and turns each into a language tag. Names that yield an empty tag are dropped, so
 * unset variables need no special handling.
 */
#include "TovrikCore/lang/PreferredLanguages.h"

#include <QRegularExpression>

#include <unicode/locid.h>

LocaleEnvironment LocaleEnvironment::current()
{
    return {qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
            qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")};
}

QString languageTag(const QString &posixLocaleName)
{
    // language[_territory][.codeset][@modifier]: the codeset and modifier name no language.
    QString name = posixLocaleName.trimmed();
    name = name.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    // Compared after the codeset is cut, so "C.UTF-8" also gives an empty result. The match is
    // case-sensitive.
    if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QString();
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9-]"));
    name.remove(unsafe);
    // Removing characters can leave hyphens side by side: "zh_!_TW" becomes "zh--TW" here, then
    // "zh-TW".
    static const QRegularExpression extraHyphens(QStringLiteral("-{2,}"));
    name.replace(extraHyphens, QStringLiteral("-"));
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    if (name.isEmpty())
        return QString();

    // The canonical spelling ("pt-BR" for "PT_br"), when the name is a well-formed tag at all.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(name.toStdString(), status);
    // When parsing fails or finds no language, the cleaned name is still returned as it stands.
    if (U_SUCCESS(status) && !locale.isBogus() && *locale.getLanguage() != '\0') {
        UErrorCode tagStatus = U_ZERO_ERROR;
        const std::string tag = locale.toLanguageTag<std::string>(tagStatus);
        if (U_SUCCESS(tagStatus) && !tag.empty())
            name = QString::fromStdString(tag).remove(unsafe);
    }
    return name;
}

QStringList preferredLanguages(const LocaleEnvironment &environment)
{
    QStringList names = environment.language.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    names << environment.lcAll << environment.lcMessages << environment.lang;
    QStringList tags;
    for (const QString &name : std::as_const(names)) {
        const QString tag = languageTag(name);
        // Repeats are judged on the finished tag, so "en_US" in LANGUAGE and "en_US.UTF-8" in LANG
        // give one "en-US", at the earlier position.
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
    }
    return tags;
}

QStringList preferredLanguages()
{
    return preferredLanguages(LocaleEnvironment::current());
}
