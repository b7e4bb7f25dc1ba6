#pragma once

#include <QList>
#include <QString>

#include <optional>

// The memory of recent in-place translations that lets a second translate gesture on a
// translation put the original text back without asking the server. Instants are seconds of the
// continuous clock (Clock::continuous()), which keeps counting while the machine sleeps.
class TranslationReverts
{
public:
    struct Entry
    {
        // The translation as written into the field, in key form.
        QString key;
        // The text that was translated, trimmed; none when two different texts produced this
        // same translation.
        std::optional<QString> original;
        double at = 0;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // An entry this old or older is dropped; the owner prunes this long after each translation.
    static constexpr double lifetime = 600.0;
    // The most entries kept; the oldest go first.
    static constexpr qsizetype limit = 16;

    // Oldest first.
    QList<Entry> entries;

    // Remembers that `translation` replaced `original` at `at`.
    void record(const QString &translation, const QString &original, double at);

    // The text to put back for a selection that is a recent translation, wrapped in the
    // selection's own outer white space; none when there is none.
    std::optional<QString> original(const QString &forSelection, double now);

    void prune(double now);

    // Trimmed of white space at both ends, line endings made "\n".
    static QString keyForm(const QString &text);
};
