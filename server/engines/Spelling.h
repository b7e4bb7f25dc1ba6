#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

class Hunspell;

// Spelling correction with the Hunspell dictionaries found in some folders (one per language,
// loaded when first needed). Only misspelt words change; case, punctuation, white space and
// every other character stay where they are.
class Spelling
{
public:
    explicit Spelling(const QStringList &folders);
    ~Spelling();

    // The languages with a dictionary, English first when it is there.
    QList<QLocale::Language> languages() const;

    // The text with each misspelt word replaced by the dictionary's best suggestion; none when
    // there is no usable dictionary for `language`.
    std::optional<QString> correct(const QString &text, QLocale::Language language) const;

    // Of `candidates`, the language whose dictionary knows most of the text's words (the first
    // of equals); AnyLanguage when none of them has a dictionary.
    QLocale::Language guess(const QString &text, const QList<QLocale::Language> &candidates) const;

    // The language of a code such as "en", "pt-BR" or "spa"; AnyLanguage when unknown.
    static QLocale::Language languageOf(const QString &code);

private:
    struct Dictionary;
    Dictionary *dictionary(QLocale::Language language) const;

    std::map<QLocale::Language, QString> files; // the .aff path of each language's dictionary
    mutable std::mutex mutex;
    mutable std::map<QLocale::Language, std::unique_ptr<Dictionary>> loaded;
};
