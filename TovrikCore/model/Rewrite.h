#pragma once

#include "TovrikCore/lang/Language.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <variant>

// What one job asks of the text model: a translation between the user's two languages, a
// translation into one chosen language, a restyle, or a correction. Plain values and pure
// functions, usable from any thread.
class Rewrite
{
public:
    // The four styles of the rewrite menu, stored in the preferences and sent on the wire by their
    // raw value, the case name.
    class Style
    {
    public:
        enum Case { professional, concise, clearer, email };

        constexpr Style(Case value) : m_value(value) {}

        constexpr Case value() const { return m_value; }

        // The four styles in menu order, the order of the rewrite menu until the user changes it.
        static const std::array<Style, 4> &allCases();
        // Exactly one of the raw values (case-sensitive), else none.
        static std::optional<Style> fromRawValue(QStringView rawValue);

        QString rawValue() const;
        // The localized title (hold menu, settings, tour) and one-line summary (settings).
        QString title() const;
        QString summary() const;

        friend constexpr bool operator==(Style, Style) = default;

    private:
        Case m_value;
    };

    enum class Kind { translate, translateInto, restyle, correct };

    // Between the user's two languages; the request carries both and names no direction.
    struct Translate
    {
        Language primary;
        Language secondary;
        friend bool operator==(const Translate &, const Translate &) = default;
    };
    struct TranslateInto
    {
        Language language;
        friend bool operator==(const TranslateInto &, const TranslateInto &) = default;
    };
    struct Restyle
    {
        Style style;
        friend bool operator==(const Restyle &, const Restyle &) = default;
    };
    // Spelling, grammar and punctuation; the text keeps its language, wording and tone.
    struct Correct
    {
        friend bool operator==(const Correct &, const Correct &) = default;
    };
    // Alternatives in the order of `Kind`.
    using Value = std::variant<Translate, TranslateInto, Restyle, Correct>;

    static Rewrite translate(const Language &primary, const Language &secondary)
    {
        return Rewrite(Translate{primary, secondary});
    }
    static Rewrite translateInto(const Language &language) { return Rewrite(TranslateInto{language}); }
    static Rewrite restyle(Style style) { return Rewrite(Restyle{style}); }
    static Rewrite correct() { return Rewrite(Correct{}); }

    Kind kind() const { return Kind(m_value.index()); }
    const Value &value() const { return m_value; }
    // The payload when this is that case: `if (auto into = rewrite.as<Rewrite::TranslateInto>())`.
    template<typename Case> const Case *as() const { return std::get_if<Case>(&m_value); }

    bool isTranslation() const { return kind() == Kind::translate || kind() == Kind::translateInto; }

    // A short English name of the request for log lines ("translate into fr", "restyle email").
    QString label() const;

    // The model's reply made ready to replace `original`, the selection that was sent: wrappers
    // the model put around the text and the selection did not have (<text> tags, a code fence,
    // one pair each of quotation marks) come off, and the selection's own outer white space goes
    // back around the result. Does not depend on the kind of rewrite.
    static QString cleanReply(const QString &reply, const QString &original);

    friend bool operator==(const Rewrite &, const Rewrite &) = default;

private:
    explicit Rewrite(Value value) : m_value(std::move(value)) {}

    Value m_value;
};

inline size_t qHash(Rewrite::Style style, size_t seed = 0)
{
    return qHash(style.rawValue(), seed);
}
