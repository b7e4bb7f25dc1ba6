#include "TovrikCore/model/Rewrite.h"

#include "TovrikCore/app/CoreStrings.h"
#include "TovrikCore/text/CharacterBoundary.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

// ---- Styles

const std::array<Rewrite::Style, 4> &Rewrite::Style::allCases()
{
    static constexpr std::array<Style, 4> styles{professional, concise, clearer, email};
    return styles;
}

std::optional<Rewrite::Style> Rewrite::Style::fromRawValue(QStringView rawValue)
{
    for (Style style : allCases()) {
        if (style.rawValue() == rawValue)
            return style;
    }
    return std::nullopt;
}

QString Rewrite::Style::rawValue() const
{
    switch (m_value) {
    case professional:
        return QStringLiteral("professional");
    case concise:
        return QStringLiteral("concise");
    case clearer:
        return QStringLiteral("clearer");
    case email:
        return QStringLiteral("email");
    }
    Q_UNREACHABLE();
    return {};
}

QString Rewrite::Style::title() const
{
    switch (m_value) {
    case professional:
        //: A rewrite style, in the Rewrite As menu
        return CoreStrings::tr("Professional");
    case concise:
        //: A rewrite style, in the Rewrite As menu
        return CoreStrings::tr("Concise");
    case clearer:
        //: A rewrite style, in the Rewrite As menu
        return CoreStrings::tr("Clearer");
    case email:
        //: A rewrite style, in the Rewrite As menu
        return CoreStrings::tr("Email");
    }
    Q_UNREACHABLE();
    return {};
}

QString Rewrite::Style::summary() const
{
    switch (m_value) {
    case professional:
        //: What the Professional style does
        return CoreStrings::tr("Polished and formal enough for work.");
    case concise:
        //: What the Concise style does
        return CoreStrings::tr("The same in fewer words, every fact kept.");
    case clearer:
        //: What the Clearer style does
        return CoreStrings::tr("Put in order, in paragraphs and lists, in your own words.");
    case email:
        //: What the Email style does
        return CoreStrings::tr("Ready to send: a greeting, short paragraphs and a sign-off.");
    }
    Q_UNREACHABLE();
    return {};
}

// ---- Rewrites

QString Rewrite::label() const
{
    switch (kind()) {
    case Kind::translate:
        return QStringLiteral("translate");
    case Kind::translateInto:
        return QStringLiteral("translate into ") + as<TranslateInto>()->language.code();
    case Kind::restyle:
        return QStringLiteral("restyle ") + as<Restyle>()->style.rawValue();
    case Kind::correct:
        return QStringLiteral("correct");
    }
    Q_UNREACHABLE();
    return {};
}

// ---- Reply clean-up
//
// Counts and positions here are in characters (extended grapheme clusters), so a wrapper only
// counts when it stands as whole characters: a quotation mark carrying a combining accent is a
// different character and stays. The wrappers are all single code points without decompositions
// that never compose with what precedes them, so this exact match is also the comparison after
// NFC normalisation.

namespace {

// A text with its character boundaries.
class Characters
{
public:
    explicit Characters(const QString &text) : m_text(text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
        m_bounds.push_back(0);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            m_bounds.push_back(at);
        if (m_bounds.back() != m_text.size())
            m_bounds.push_back(m_text.size());
    }

    qsizetype count() const { return qsizetype(m_bounds.size()) - 1; }

    bool hasPrefix(QStringView prefix) const
    {
        return m_text.startsWith(prefix) && isBoundary(prefix.size());
    }
    bool hasSuffix(QStringView suffix) const
    {
        return m_text.endsWith(suffix) && isBoundary(m_text.size() - suffix.size());
    }
    bool isWrappedIn(QStringView opening, QStringView closing) const
    {
        return hasPrefix(opening) && hasSuffix(closing);
    }

    // The text less its first `first` and last `last` characters; empty when that is all of it.
    QString dropping(qsizetype first, qsizetype last) const
    {
        if (first + last >= count())
            return QString();
        const qsizetype from = m_bounds[size_t(first)];
        const qsizetype to = m_bounds[size_t(count() - last)];
        return m_text.sliced(from, to - from);
    }

    // Characters of white space (every code point White_Space) at the start and at the end. When
    // the text is nothing but white space, all of it counts as leading, none as trailing.
    qsizetype leadingWhiteSpace() const
    {
        qsizetype n = 0;
        while (n < count() && isWhiteSpace(n))
            ++n;
        return n;
    }
    qsizetype trailingWhiteSpace() const
    {
        const qsizetype lead = leadingWhiteSpace();
        qsizetype n = 0;
        while (n < count() - lead && isWhiteSpace(count() - 1 - n))
            ++n;
        return n;
    }

    QString first(qsizetype n) const { return m_text.first(m_bounds[size_t(n)]); }
    QString last(qsizetype n) const { return m_text.sliced(m_bounds[size_t(count() - n)]); }
    QString trimmed() const { return dropping(leadingWhiteSpace(), trailingWhiteSpace()); }

private:
    bool isBoundary(qsizetype offset) const
    {
        return std::binary_search(m_bounds.begin(), m_bounds.end(), offset);
    }

    bool isWhiteSpace(qsizetype index) const
    {
        const qsizetype from = m_bounds[size_t(index)];
        const QStringView character = QStringView(m_text).sliced(from, m_bounds[size_t(index) + 1] - from);
        for (char32_t codePoint : QStringView(character).toUcs4()) {
            if (!CharacterBoundary::isWhiteSpace(codePoint))
                return false;
        }
        return true;
    }

    QString m_text; // a shared copy: callers pass temporaries
    std::vector<qsizetype> m_bounds;
};

QString trimmed(const QString &text)
{
    return Characters(text).trimmed();
}

constexpr QStringView openingTag = u"<text>";
constexpr QStringView closingTag = u"</text>";
constexpr QStringView fence = u"```";

// Tried once each, in this order, so nested wrappers come off only when nested in this order.
constexpr std::array<std::pair<QStringView, QStringView>, 4> quotePairs{{
    {u"\"", u"\""},
    {u"\u201C", u"\u201D"},
    {u"\u00AB", u"\u00BB"},
    {u"'", u"'"},
}};

QString withoutTags(const QString &text, const Characters &selection)
{
    const Characters characters(text);
    if (characters.count() >= openingTag.size() + closingTag.size() &&
        characters.isWrappedIn(openingTag, closingTag) && !selection.isWrappedIn(openingTag, closingTag))
        return trimmed(characters.dropping(openingTag.size(), closingTag.size()));
    return text;
}

QString withoutFence(const QString &text, const Characters &selection)
{
    const Characters characters(text);
    // A line feed within a CRLF counts: the opening line goes with its carriage return.
    const qsizetype lineFeed = text.indexOf(u'\n');
    if (characters.count() > 2 * fence.size() && characters.isWrappedIn(fence, fence) &&
        !selection.hasPrefix(fence) && lineFeed >= 0) {
        // After a line feed there is always a character boundary.
        const Characters body(text.sliced(lineFeed + 1));
        return trimmed(body.dropping(0, fence.size()));
    }
    return text;
}

QString withoutQuotes(QString text, const Characters &selection)
{
    for (const auto &[opening, closing] : quotePairs) {
        const Characters characters(text);
        if (characters.count() >= 2 && characters.isWrappedIn(opening, closing) &&
            !selection.isWrappedIn(opening, closing))
            text = trimmed(characters.dropping(1, 1));
    }
    return text;
}

} // namespace

QString Rewrite::cleanReply(const QString &reply, const QString &original)
{
    const Characters selection(original);
    const QString trimmedSelection = selection.trimmed();
    const Characters wrapped(trimmedSelection);

    QString text = trimmed(reply);
    text = withoutTags(text, wrapped);
    text = withoutFence(text, wrapped);
    text = withoutQuotes(text, wrapped);
    return selection.first(selection.leadingWhiteSpace()) + text +
           selection.last(selection.trailingWhiteSpace());
}
