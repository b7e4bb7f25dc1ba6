#pragma once

#include "TovrikCore/model/Rewrite.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// The welcome tour's prepared texts: the tour never calls the text model. One informal note with
// typing slips per practice language, and for every supported language the same note corrected
// and rewritten in the four styles. The colleague is called Jorvel in every language and script.
// The tables are built once, on first use, and never change.
class DemoText
{
public:
    // Which prepared version a text is.
    struct Version
    {
        enum class Kind { style, corrected };

        Kind kind;
        std::optional<Rewrite::Style> rewriteStyle; // present exactly for style

        static Version style(Rewrite::Style style) { return {Kind::style, style}; }
        static Version corrected() { return {Kind::corrected, std::nullopt}; }

        friend bool operator==(const Version &, const Version &) = default;
    };

    // The prepared versions of the note in one language.
    struct Entry
    {
        QString corrected;
        QString professional;
        QString concise;
        QString clearer;
        QString email; // greeting, body and sign-off, separated by one empty line each

        // The field of `version`.
        const QString &text(const Version &version) const;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // All versions: the four styles in menu order, then corrected.
    static const std::array<Version, 5> &versions();

    // `code` when it is one of the nine practice languages, else "en-US".
    static QString practiceLanguage(const QString &code);
    // The practice text of a practice language, or none. Codes match exactly ("en" finds nothing).
    static std::optional<QString> practiceText(const QString &language);
    // The prepared version in a supported language, or none for a code that is not supported.
    static std::optional<QString> text(const Version &version, const QString &language);

    // The tables themselves, in their fixed order: 9 practice texts, 31 entries.
    static const QList<std::pair<QString, QString>> &practiceTexts();
    static const QList<std::pair<QString, Entry>> &entries();

    DemoText() = delete;
};

inline size_t qHash(const DemoText::Version &version, size_t seed = 0) noexcept
{
    return ::qHash(
        version.kind == DemoText::Version::Kind::corrected ? -1 : int(version.rewriteStyle->value()), seed);
}
