/*
 * Serves the tour's prepared texts by language code. The first use of each table copies its UTF-8
 * rows into a list held in a function-local static, and later calls return a reference to that
 * same list. A lookup scans the list for an exact code; for a prepared version, the entry found
 * then picks the field.
 */
#include "TovrikCore/tour/DemoText.h"

#include "TovrikCore/tour/DemoTextTables.h"

#include <algorithm>

const QString &DemoText::Entry::text(const Version &version) const
{
    // A style version without a style also gets the corrected text, so the empty optional is not
    // dereferenced below.
    if (version.kind == Version::Kind::corrected || !version.rewriteStyle)
        return corrected;
    switch (version.rewriteStyle->value()) {
    case Rewrite::Style::professional:
        return professional;
    case Rewrite::Style::concise:
        return concise;
    case Rewrite::Style::clearer:
        return clearer;
    case Rewrite::Style::email:
        return email;
    }
    // Reached only by a style value outside the four cases.
    return corrected;
}

const std::array<DemoText::Version, 5> &DemoText::versions()
{
    // The array size is fixed, so another version needs the count in the return type and here
    // raised too.
    static const std::array<Version, 5> all = {
        Version::style(Rewrite::Style::professional), Version::style(Rewrite::Style::concise),
        Version::style(Rewrite::Style::clearer), Version::style(Rewrite::Style::email), Version::corrected()};
    return all;
}

const QList<std::pair<QString, QString>> &DemoText::practiceTexts()
{
    // The lambda runs once, when control first passes here; the language makes that initialization
    // thread-safe.
    static const QList<std::pair<QString, QString>> table = [] {
        QList<std::pair<QString, QString>> rows;
        for (std::size_t i = 0; i < DemoTextTables::practiceCount; ++i) {
            const auto &row = DemoTextTables::practice[i];
            rows.append({QString::fromUtf8(row.code), QString::fromUtf8(row.text)});
        }
        return rows;
    }();
    return table;
}

const QList<std::pair<QString, DemoText::Entry>> &DemoText::entries()
{
    static const QList<std::pair<QString, Entry>> table = [] {
        QList<std::pair<QString, Entry>> rows;
        for (std::size_t i = 0; i < DemoTextTables::entryCount; ++i) {
            const auto &row = DemoTextTables::entries[i];
            // The fields are filled by position and all have the same type, so a swapped pair
            // would compile and show the wrong version. The order must follow the declaration of
            // Entry.
            rows.append({QString::fromUtf8(row.code),
                         Entry{QString::fromUtf8(row.corrected), QString::fromUtf8(row.professional),
                               QString::fromUtf8(row.concise), QString::fromUtf8(row.clearer),
                               QString::fromUtf8(row.email)}});
        }
        return rows;
    }();
    return table;
}

QString DemoText::practiceLanguage(const QString &code)
{
    // "en" has no row of its own, so it becomes "en-US"; a code with a row comes back unchanged.
    return practiceText(code) ? code : QStringLiteral("en-US");
}

std::optional<QString> DemoText::practiceText(const QString &language)
{
    const auto &table = practiceTexts();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&language](const auto &row) { return row.first == language; });
    return found == table.end() ? std::nullopt : std::optional(found->second);
}

std::optional<QString> DemoText::text(const Version &version, const QString &language)
{
    const auto &table = entries();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&language](const auto &row) { return row.first == language; });
    // The optional holds its own QString, not a reference into the table.
    return found == table.end() ? std::nullopt : std::optional(found->second.text(version));
}
