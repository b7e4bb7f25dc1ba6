/*
 * Maps locale identifiers onto a fixed table of language codes, names those codes through ICU and
 * sorts them by name. An identifier passes through parse(), which adds a likely script, and then
 * supportedCode(), which tries candidates against the table; fromIdentifier() and firstSupported()
 * build a Language from its answer. The interface locale is chosen separately, by comparing
 * preferred tags with the names of the shipped translation tables. The language lists are built
 * once, and the last sorted order is kept in statics behind a mutex.
 */
#include "TovrikCore/lang/Language.h"

#include "TovrikCore/lang/PreferredLanguages.h"

#include <QDir>
#include <QMutex>
#include <QTextBoundaryFinder>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <memory>

namespace {

// The order here is the order of all(). English, Portuguese and Chinese appear only with a region
// or script, so a bare "en", "pt" or "zh" does not match and supportedCode() has to complete it
// first.
const char *const supportedCodes[] = {"ar", "cs", "da", "de", "el",    "en-GB",   "en-US",  "es",
                                      "fi", "fr", "he", "hi", "hu",    "id",      "it",     "ja",
                                      "ko", "nb", "nl", "pl", "pt-BR", "pt-PT",   "ro",     "ru",
                                      "sv", "th", "tr", "uk", "vi",    "zh-Hans", "zh-Hant"};

bool isSupported(const QString &code)
{
    return std::any_of(std::begin(supportedCodes), std::end(supportedCodes),
                       [&code](const char *supported) { return code == QLatin1String(supported); });
}

struct ParsedIdentifier
{
    QString language;
    QString script;
    QString region;
};

// Reads an identifier in either spelling ("pt_BR" or "pt-BR"). Without a script, the likely one
// is filled in, so that a region alone ("zh-TW") still says which writing is meant.
ParsedIdentifier parse(const QString &identifier)
{
    QString tag = identifier;
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag.toStdString(), status);
    // An unreadable identifier, or one without a language, comes back whole in the language field,
    // so supportedCode() can still compare it with the table as it stands.
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0')
        return {identifier, {}, {}};
    ParsedIdentifier parsed{QString::fromLatin1(locale.getLanguage()),
                            QString::fromLatin1(locale.getScript()),
                            QString::fromLatin1(locale.getCountry())};
    // "zh-TW" expands to "zh_Hant_TW", which yields "Hant". Only the script is taken from the
    // expanded form; the region stays as given, because an empty region has its own meaning for
    // Portuguese.
    if (parsed.script.isEmpty()) {
        char maximal[ULOC_FULLNAME_CAPACITY] = {};
        UErrorCode likelyStatus = U_ZERO_ERROR;
        uloc_addLikelySubtags(locale.getName(), maximal, sizeof maximal, &likelyStatus);
        // An expansion that exactly fills the buffer has no terminator, and uloc_getScript() needs
        // one. The script then stays empty and the language alone is matched.
        if (U_SUCCESS(likelyStatus) && likelyStatus != U_STRING_NOT_TERMINATED_WARNING) {
            char script[ULOC_SCRIPT_CAPACITY] = {};
            UErrorCode scriptStatus = U_ZERO_ERROR;
            uloc_getScript(maximal, script, sizeof script, &scriptStatus);
            if (U_SUCCESS(scriptStatus))
                parsed.script = QString::fromLatin1(script);
        }
    }
    return parsed;
}

// The ICU form of a code ("zh_Hans" for "zh-Hans").
QByteArray icuLocaleID(const QString &code)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(code.toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus())
        return QString(code).replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
    return QByteArray(locale.getName());
}

} // namespace

std::optional<Language> Language::fromIdentifier(const QString &identifier)
{
    const std::optional<QString> code = supportedCode(identifier);
    if (!code)
        return std::nullopt;
    return Language(*code);
}

QString Language::languageCode() const
{
    // A code without a hyphen comes back whole: "fr" gives "fr".
    return m_code.section(QLatin1Char('-'), 0, 0);
}

const QList<Language> &Language::all()
{
    static const QList<Language> languages = [] {
        QList<Language> list;
        for (const char *code : supportedCodes)
            list.append(Language(QString::fromLatin1(code)));
        return list;
    }();
    return languages;
}

const QList<Language> &Language::defaultMenuLanguages()
{
    static const QList<Language> languages = [] {
        QList<Language> list;
        // These codes go straight to the private constructor without a check against the table, so
        // each one added here must also be in supportedCodes.
        for (const char *code : {"en-US", "en-GB", "fr", "es", "de", "it", "pt-BR", "pt-PT", "nl"})
            list.append(Language(QString::fromLatin1(code)));
        return list;
    }();
    return languages;
}

std::optional<QString> Language::supportedCode(const QString &forIdentifier)
{
    const ParsedIdentifier parsed = parse(forIdentifier);
    // English and Portuguese are told apart by region, and every region has an answer.
    if (parsed.language == QLatin1String("en"))
        return QString::fromLatin1(parsed.region == QLatin1String("GB") ? "en-GB" : "en-US");
    // No region means Brazil, and any region other than BR means Portugal: "pt" gives "pt-BR",
    // "pt-AO" gives "pt-PT".
    if (parsed.language == QLatin1String("pt")) {
        const bool brazil = parsed.region.isEmpty() || parsed.region == QLatin1String("BR");
        return QString::fromLatin1(brazil ? "pt-BR" : "pt-PT");
    }
    // The most specific form goes first: "zh-TW" finds "zh-Hant" at once, while "fr-CA" misses
    // with "fr-Latn" and then finds "fr".
    QStringList candidates;
    if (!parsed.script.isEmpty())
        candidates << parsed.language + QLatin1Char('-') + parsed.script;
    candidates << parsed.language;
    if (parsed.language == QLatin1String("no"))
        candidates << QStringLiteral("nb");
    for (const QString &candidate : std::as_const(candidates)) {
        if (isSupported(candidate))
            return candidate;
    }
    return std::nullopt;
}

Language Language::firstSupported(const QStringList &in)
{
    for (const QString &identifier : in) {
        if (const std::optional<QString> code = supportedCode(identifier))
            return Language(*code);
    }
    return englishUS();
}

Language Language::defaultPartner(const Language &language)
{
    // Comparing the language part covers both English codes, and the result always differs from
    // the given language, so the two can form a translation pair.
    return language.languageCode() == QLatin1String("en") ? french() : englishUS();
}

QStringList Language::shippedLocalizations()
{
    // English is the source language and needs no table; every other shipped table is a
    // resource named after its language.
    QStringList shipped{QStringLiteral("en")};
    const QStringList tables = QDir(QStringLiteral(":/app.tovrik.Tovrik/i18n"))
                                   .entryList({QStringLiteral("TovrikCore_*.qm")}, QDir::Files);
    for (const QString &table : tables) {
        // sizeof counts the terminating zero, hence the minus one: 11 characters go from the front
        // and ".qm" from the end, so "TovrikCore_pt_BR.qm" would become "pt-BR".
        QString name = table.mid(int(sizeof "TovrikCore_") - 1);
        name.chop(3);
        name.replace(QLatin1Char('_'), QLatin1Char('-'));
        if (!shipped.contains(name))
            shipped.append(name);
    }
    return shipped;
}

QString Language::interfaceLocale()
{
    return interfaceLocale(preferredLanguages(), shippedLocalizations());
}

QString Language::interfaceLocale(const QStringList &preferredLanguages, const QStringList &shipped)
{
    // Returns the shipped spelling rather than the requested one, so the caller gets a name that
    // is in the list even when the letter case differs.
    const auto shippedAs = [&shipped](const QString &tag) -> std::optional<QString> {
        for (const QString &localization : shipped) {
            if (localization.compare(tag, Qt::CaseInsensitive) == 0)
                return localization;
        }
        return std::nullopt;
    };
    // Each preference is tried in both forms before the next one: with "fr" and "de" shipped, the
    // preferences "fr-CA", "de" give "fr", although "de" is an exact match.
    for (const QString &preferred : preferredLanguages) {
        // A translation for the exact tag wins; otherwise one for its language ("fr" for "fr-CA").
        if (const std::optional<QString> exact = shippedAs(preferred))
            return *exact;
        if (const std::optional<QString> language = shippedAs(preferred.section(QLatin1Char('-'), 0, 0)))
            return *language;
    }
    return QStringLiteral("en");
}

QString Language::displayName(const QString &in) const
{
    return LanguageNames::displayName(m_code, in);
}

QString Language::capitalizedName(const QString &in) const
{
    const QString name = displayName(in);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    // A grapheme keeps a letter together with its combining marks. For an empty name
    // toNextBoundary() returns -1, which is raised to 0 so that both parts below are empty.
    const qsizetype firstEnd = std::max<qsizetype>(finder.toNextBoundary(), 0);
    return name.left(firstEnd).toUpper() + name.mid(firstEnd);
}

QString Language::englishName() const
{
    return LanguageNames::displayName(m_code, QStringLiteral("en"));
}

QList<Language> Language::sortedByName(const QString &in)
{
    // Every language's name and a collator go into the order, and it never changes while the
    // program runs: the last one worked out is kept, for each new set of preferences read.
    static QMutex mutex;
    static QString lastLocale;
    static QList<Language> lastOrder;
    // Held until the end, so the two statics change together and a second caller waits for the
    // finished order. The mutex is not recursive: nothing called below may come back to
    // sortedByName().
    const QMutexLocker lock(&mutex);
    if (!lastOrder.isEmpty() && lastLocale == in)
        return lastOrder;
    struct Named
    {
        Language language;
        icu::UnicodeString name;
    };
    // Names are worked out once per language, not in every comparison. UnicodeString copies the
    // characters, so the entry outlives the local QString.
    std::vector<Named> named;
    for (const Language &language : all()) {
        const QString name = language.capitalizedName(in);
        named.push_back({language, icu::UnicodeString(reinterpret_cast<const char16_t *>(name.utf16()),
                                                      int32_t(name.size()))});
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(icuLocaleID(in)), status));
    if (U_SUCCESS(status) && collator) {
        // The collator places accented letters by the locale's rules: in French "Hébreu" comes
        // before "Hongrois". The stable sort leaves languages that compare equal in the order of
        // all().
        std::stable_sort(named.begin(), named.end(), [&collator](const Named &a, const Named &b) {
            UErrorCode compareStatus = U_ZERO_ERROR;
            return collator->compare(a.name, b.name, compareStatus) == UCOL_LESS;
        });
    } else {
        // Without a collator the order is by code unit, which puts "Hébreu" after "Hongrois" but
        // still gives a complete list.
        std::stable_sort(named.begin(), named.end(),
                         [](const Named &a, const Named &b) { return a.name < b.name; });
    }
    QList<Language> sorted;
    for (const Named &entry : named)
        sorted.append(entry.language);
    lastLocale = in;
    lastOrder = sorted;
    return sorted;
}

namespace LanguageNames {

std::optional<QString> lookUp(const QString &code, const QString &locale)
{
    // The uloc functions take ICU identifiers, so both the code and the display locale are
    // converted from their hyphenated form.
    const QByteArray id = icuLocaleID(code);
    const QByteArray displayLocale = icuLocaleID(locale);
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(id.constData(), displayLocale.constData(), buffer,
                                               int32_t(std::size(buffer)), &status);
    // ICU answers with the bare code and this warning when neither the locale nor its parents
    // have a name for it.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || status == U_STRING_NOT_TERMINATED_WARNING ||
        length <= 0)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

QString displayName(const QString &code, const QString &locale)
{
    if (std::optional<QString> name = lookUp(code, locale))
        return *name;
    // Reached when the requested locale has no name. If that locale was already "en", this lookup
    // misses again and the code itself is returned, so callers always have something to show.
    if (std::optional<QString> name = lookUp(code, QStringLiteral("en")))
        return *name;
    return code;
}

} // namespace LanguageNames
