/*
 * Replaces misspelt words using Hunspell, and guesses a text's language by counting the words each
 * dictionary knows. The constructor only records one .aff path per language; dictionary() loads
 * the files at first use and keeps the result. correct() and guess() walk the text with the same
 * word pattern and the same isCheckable() filter. The Spelling mutex guards the table of loaded
 * dictionaries and is released before a dictionary's own mutex is taken for the lookups.
 */
#include "server/engines/Spelling.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <cstdio>

struct Spelling::Dictionary
{
    std::mutex mutex; // a Hunspell object is not safe to share between threads
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;

    // Hunspell takes and returns bytes in the dictionary's own encoding, so words pass through
    // encode() on the way in and suggestions through decode() on the way out.
    std::string encode(const QString &word) const
    {
        return utf8 ? word.toStdString() : word.toLatin1().toStdString();
    }
    QString decode(const std::string &word) const
    {
        return utf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
    }
};

namespace {

// Words: letters and marks, with apostrophes inside ("don't", "l’homme").
const QRegularExpression &wordPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[\\p{L}\\p{M}]+(?:['’][\\p{L}\\p{M}]+)*"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Parts of addresses, file names, code and numbers are not words of the language, and acronyms
// and mixed-case names are the writer's own: those are left alone.
bool isCheckable(const QString &text, qsizetype start, qsizetype end)
{
    const QString word = text.mid(start, end - start);
    if (word.size() < 2)
        return false;
    // The first letter is not looked at, so "Hello" is checked, while "NASA" and "iPhone" are
    // skipped.
    bool innerCapital = false;
    for (qsizetype i = 1; i < word.size(); ++i)
        innerCapital = innerCapital || word.at(i).isUpper();
    if (innerCapital)
        return false;
    // Positions outside the text read as a space, so the first and last words need no case of
    // their own.
    const auto at = [&](qsizetype i) { return i >= 0 && i < text.size() ? text.at(i) : QChar(' '); };
    static const QString glue = QStringLiteral("@/\\_#$%&=+~`<>{}[]|");
    const QChar before = at(start - 1), after = at(end);
    if (before.isDigit() || after.isDigit() || glue.contains(before) || glue.contains(after))
        return false;
    // A full stop counts only with a letter or digit on its far side: both halves of "main.cpp"
    // are skipped, but "end" in "end. Next" is checked.
    if ((after == '.' && at(end + 1).isLetterOrNumber()) ||
        (before == '.' && at(start - 2).isLetterOrNumber()))
        return false;
    return true;
}

int editDistance(const QString &a, const QString &b)
{
    // Damerau-Levenshtein (optimal string alignment): swapped letters count as one slip.
    const qsizetype n = a.size(), m = b.size();
    // d[i][j] is the cost of turning the first i letters of a into the first j letters of b, so
    // column 0 is pure deletion and row 0 pure insertion.
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int best = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                                 d[size_t(i - 1)][size_t(j - 1)] + cost});
            // The last two letters are swapped: "teh" to "the" costs 1 here, where two
            // replacements would cost 2.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    }
    return d[size_t(n)][size_t(m)];
}

// The suggestion to use: the closest of the dictionary's first few, where a suggestion made of
// the same letters (a slip of two keys) beats one that drops or changes a letter, and the
// dictionary's order decides among equals.
std::optional<QString> bestSuggestion(const QString &word, const QStringList &suggestions)
{
    const auto letters = [](QString text) {
        text = text.toLower();
        std::sort(text.begin(), text.end());
        return text;
    };
    std::optional<QString> best;
    int bestCost = 0;
    for (const QString &suggestion : suggestions.mid(0, 5)) {
        // Doubling the distance leaves room for a bonus that only breaks ties: for "teh", "the"
        // costs 2 * 1 - 1 = 1 and "ten" costs 2 * 1 = 2, but the bonus never outweighs a whole
        // edit.
        const int cost = 2 * editDistance(word.toLower(), suggestion.toLower()) -
                         (letters(word) == letters(suggestion) ? 1 : 0);
        if (!best || cost < bestCost) {
            best = suggestion;
            bestCost = cost;
        }
    }
    // The comparison ignored case, so the capital is put back here: "Teh" with the suggestion
    // "the" gives "The".
    if (best && !best->isEmpty() && word.front().isUpper() && best->front().isLower())
        best = best->front().toUpper() + best->mid(1);
    return best;
}

// A capitalised word is looked up as the lower-case word too, whose suggestions are often better
// ("Teh" gives "Te" first, "teh" gives "the").
bool isCapitalised(const QString &word)
{
    return word.size() > 1 && word.front().isUpper() && word.mid(1) == word.mid(1).toLower();
}

} // namespace

Spelling::Spelling(const QStringList &folders)
{
    // "en_US.aff", "fr.aff", "es_ES.aff": per language, the dictionary of its own country ("fr_FR",
    // "es_ES", "de_DE"), else the one without a country, else the United States' for English, else
    // the first by name.
    std::map<QLocale::Language, int> rank;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo &aff : dir.entryInfoList({"*.aff"}, QDir::Files | QDir::Readable, QDir::Name)) {
            if (!QFileInfo::exists(dir.filePath(aff.completeBaseName() + ".dic")))
                continue;
            const QStringList parts = aff.completeBaseName().split(QRegularExpression("[_-]"));
            const QLocale::Language language = languageOf(parts.value(0));
            if (language == QLocale::AnyLanguage)
                continue;
            const QString country = parts.value(1);
            const int score = country.isEmpty()                                                  ? 3
                              : country.compare(parts.value(0), Qt::CaseInsensitive) == 0        ? 4
                              : (language == QLocale::English && country == QLatin1String("US")) ? 2
                                                                                                 : 1;
            // A new language starts at rank 0 and scores begin at 1, so its first usable file is
            // taken. Only a higher score replaces it: en_GB (1) gives way to en_US (2), and among
            // equals the earlier folder or name stays.
            if (score > rank[language]) {
                rank[language] = score;
                files[language] = aff.absoluteFilePath();
            }
        }
    }
}

// Defaulted here because destroying the loaded entries needs the full definition of Dictionary.
Spelling::~Spelling() = default;

QLocale::Language Spelling::languageOf(const QString &code)
{
    // "en-US" and "en_US" both give "en". Three letters are accepted too, which covers codes such
    // as "eng" in Apertium's mode names.
    const QString base = code.section(QRegularExpression("[-_]"), 0, 0);
    if (base.size() < 2 || base.size() > 3)
        return QLocale::AnyLanguage;
    const QLocale::Language language = QLocale::codeToLanguage(base.toLower());
    return language == QLocale::C ? QLocale::AnyLanguage : language;
}

QList<QLocale::Language> Spelling::languages() const
{
    QList<QLocale::Language> result;
    // English goes first, and guess() gives a tie to the earlier candidate.
    for (const auto &[language, file] : files)
        result.insert(language == QLocale::English ? 0 : result.size(), language);
    return result;
}

Spelling::Dictionary *Spelling::dictionary(QLocale::Language language) const
{
    // Held through the load, so that two threads asking for the same language do not load it
    // twice.
    std::lock_guard lock(mutex);
    if (const auto found = loaded.find(language); found != loaded.end())
        return found->second.get();
    const auto file = files.find(language);
    if (file == files.end())
        return nullptr;
    const QString aff = file->second;
    const QString dic = aff.chopped(4) + ".dic";
    auto entry = std::make_unique<Dictionary>();
    entry->hunspell =
        std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    const QString encoding = QString::fromStdString(entry->hunspell->get_dict_encoding()).toUpper();
    if (encoding == QLatin1String("ISO8859-1") || encoding == QLatin1String("ISO-8859-1")) {
        entry->utf8 = false;
    } else if (encoding != QLatin1String("UTF-8")) {
        std::fprintf(stderr, "spelling: %s uses %s, which is not supported\n", qPrintable(aff),
                     qPrintable(encoding));
        entry.reset();
    }
    Dictionary *result = entry.get();
    // A refused dictionary is stored as null, so later calls return null without loading or
    // logging again. A loaded entry is not replaced afterwards, so callers can use the pointer
    // once this lock is gone.
    loaded[language] = std::move(entry);
    return result;
}

std::optional<QString> Spelling::correct(const QString &text, QLocale::Language language) const
{
    Dictionary *dict = dictionary(language);
    if (!dict)
        return std::nullopt;
    std::lock_guard lock(dict->mutex);
    QString result;
    qsizetype last = 0;
    for (auto it = wordPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString word = match.captured();
        // The text between two words is copied unchanged and last moves past each word, so layout
        // and punctuation survive.
        result += QStringView(text).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        if (!isCheckable(text, match.capturedStart(), match.capturedEnd()) ||
            dict->hunspell->spell(dict->encode(word))) {
            result += word;
            continue;
        }
        QStringList suggestions;
        // The lower-case suggestions go first because bestSuggestion() looks at five only and
        // prefers the earlier among equals.
        if (isCapitalised(word)) {
            for (const std::string &suggestion : dict->hunspell->suggest(dict->encode(word.toLower())))
                suggestions.append(dict->decode(suggestion));
        }
        for (const std::string &suggestion : dict->hunspell->suggest(dict->encode(word)))
            suggestions.append(dict->decode(suggestion));
        result += bestSuggestion(word, suggestions).value_or(word);
    }
    result += QStringView(text).mid(last);
    return result;
}

QLocale::Language Spelling::guess(const QString &text, const QList<QLocale::Language> &candidates) const
{
    QLocale::Language best = QLocale::AnyLanguage;
    // Starting at -1 lets a dictionary that knows none of the words still win, so AnyLanguage
    // comes back only when no candidate has a usable dictionary.
    int bestKnown = -1;
    for (const QLocale::Language language : candidates) {
        Dictionary *dict = dictionary(language);
        if (!dict)
            continue;
        std::lock_guard lock(dict->mutex);
        int known = 0, words = 0;
        // The filter does not depend on the language, so the dictionaries are asked about the same
        // words, at most 200, and their counts can be compared.
        for (auto it = wordPattern().globalMatch(text); it.hasNext() && words < 200;) {
            const QRegularExpressionMatch match = it.next();
            if (!isCheckable(text, match.capturedStart(), match.capturedEnd()))
                continue;
            ++words;
            known += dict->hunspell->spell(dict->encode(match.captured())) ? 1 : 0;
        }
        if (known > bestKnown) {
            best = language;
            bestKnown = known;
        }
    }
    return best;
}
