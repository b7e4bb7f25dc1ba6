#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A language the program translates to and from, held as the code the server receives
// ("en-US", "fr", "zh-Hant"). Only the supported codes can be made.
class Language
{
public:
    // The language of the supported code for a locale identifier, or none.
    static std::optional<Language> fromIdentifier(const QString &identifier);

    const QString &code() const { return m_code; }
    // Identity in lists and pickers: the code.
    const QString &id() const { return m_code; }
    // The part of the code before any script or region ("en" for "en-GB").
    QString languageCode() const;

    // The 31 supported languages, in code order.
    static const QList<Language> &all();
    // What the translate hold menu shows until the user changes it.
    static const QList<Language> &defaultMenuLanguages();

    static Language englishUS() { return Language(QStringLiteral("en-US")); }
    static Language englishGB() { return Language(QStringLiteral("en-GB")); }
    static Language french() { return Language(QStringLiteral("fr")); }

    // The supported code for a locale identifier ("en_AU" gives "en-US", "zh-TW" gives
    // "zh-Hant", "no" gives "nb"), or none.
    static std::optional<QString> supportedCode(const QString &forIdentifier);
    // The first identifier with a supported code; en-US when none has.
    static Language firstSupported(const QStringList &in);
    // fr for any English, en-US for everything else.
    static Language defaultPartner(const Language &language);

    // The locale the program names languages in: the first preferred language that the program
    // ships a translation for, else "en".
    static QString interfaceLocale();
    static QString interfaceLocale(const QStringList &preferredLanguages, const QStringList &shipped);
    // The languages of the translations that ship with the program (English always).
    static QStringList shippedLocalizations();

    // The name in `locale`; else the English name; else the code.
    QString displayName(const QString &in) const;
    // displayName() with its first character in upper case, as menus and lists show it.
    QString capitalizedName(const QString &in) const;
    QString englishName() const;
    // all() sorted by capitalizedName() in `locale`, compared as that locale sorts text.
    static QList<Language> sortedByName(const QString &in);

    friend bool operator==(const Language &, const Language &) = default;

private:
    explicit Language(QString code) : m_code(std::move(code)) {}
    QString m_code;
};

inline size_t qHash(const Language &language, size_t seed = 0)
{
    return qHash(language.code(), seed);
}

// Naming any language code in any locale, as the locale data has it; the fallbacks of
// Language::displayName() stand on these.
namespace LanguageNames {

// The name of `code` in `locale`, or none when the locale data has none.
std::optional<QString> lookUp(const QString &code, const QString &locale);
// The name in `locale`, else in English, else the code.
QString displayName(const QString &code, const QString &locale);

} // namespace LanguageNames
