/*
 * Builds a whole reply from the request alone, then hands it out piece by piece. replyPieces
 * chooses the text by kind, correct fixes words through the misspelling table, and pieces cuts the
 * result without losing a character. Nothing is changed after the static tables and patterns are
 * set up, so concurrent calls share no mutable state.
 */
#include "server/RewriteEngine.h"

#include <QHash>
#include <QRegularExpression>

namespace {

const QHash<QString, QString> &misspellings()
{
    // Keys must be lower case, since correct lowers each word before looking it up.
    static const QHash<QString, QString> table{
        {"teh", "the"},
        {"recieve", "receive"},
        {"adress", "address"},
        {"seperate", "separate"},
        {"definately", "definitely"},
        {"occured", "occurred"},
        {"untill", "until"},
        {"wich", "which"},
        {"becuase", "because"},
        {"accomodate", "accommodate"},
        {"goverment", "government"},
        {"tommorow", "tomorrow"},
        {"beleive", "believe"},
        {"freind", "friend"},
        {"thier", "their"},
        {"wierd", "weird"},
        {"alot", "a lot"},
        {"neccessary", "necessary"},
    };
    return table;
}

// Needs a non-empty original, as it reads the first character. "TEH" gives "THE", "Teh" gives
// "The", and "Alot" gives "A lot". The all-capitals test comes first, because such a word also
// starts with a capital.
QString matchCase(const QString &original, const QString &fix)
{
    if (original.size() > 1 && original == original.toUpper())
        return fix.toUpper();
    if (original.front().isUpper())
        return fix.front().toUpper() + fix.mid(1);
    return fix;
}

} // namespace

QString SimpleRewriteEngine::correct(const QString &text)
{
    // \w takes in digits and underscores, so "teh_1" is one word and stays as it is.
    static const QRegularExpression word(QStringLiteral("\\b\\w+\\b"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QString result;
    qsizetype last = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Whatever lies between two words is copied unchanged; the tail after the last word is
        // added once the loop ends.
        result += text.mid(last, match.capturedStart() - last);
        const QString found = match.captured();
        const auto fix = misspellings().constFind(found.toLower());
        result += fix == misspellings().constEnd() ? found : matchCase(found, *fix);
        last = match.capturedEnd();
    }
    result += text.mid(last);
    return result;
}

QStringList SimpleRewriteEngine::pieces(const QString &text)
{
    // The first alternative can match only at the start, since later white space is taken with the
    // word before it: " a b" gives " ", "a ", "b".
    static const QRegularExpression piece(QStringLiteral("\\s+|\\S+\\s*"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QStringList result;
    for (auto it = piece.globalMatch(text); it.hasNext();)
        result.append(it.next().captured());
    return result;
}

QStringList SimpleRewriteEngine::replyPieces(const RewriteRequest &request)
{
    // Blank text gives no pieces, not even a tag, so RewriteReply reports it as "empty".
    if (request.text.trimmed().isEmpty())
        return {};
    switch (request.kind) {
    case RewriteRequest::Kind::correct:
        return pieces(correct(request.text));
    case RewriteRequest::Kind::translate:
        // The three-argument arg replaces all places in one pass, so a "%1" inside the user's text
        // stays as typed.
        return pieces(QStringLiteral("[%1<>%2] %3").arg(request.primary, request.secondary, request.text));
    case RewriteRequest::Kind::translateInto:
        return pieces(QStringLiteral("[%1] %2").arg(request.target, request.text));
    case RewriteRequest::Kind::restyle:
        return pieces(QStringLiteral("[%1] %2").arg(request.style, request.text));
    }
    return {};
}

std::expected<EngineDone, EngineError> SimpleRewriteEngine::rewrite(const RewriteRequest &request,
                                                                    RewriteOutput &output) const
{
    // The counts are pieces, not model tokens, and cover the whole reply even when delta returns
    // false and ends the loop early.
    const QStringList reply = replyPieces(request);
    for (const QString &piece : reply) {
        if (!output.delta(piece))
            break;
    }
    // Nothing stands behind it, so the first byte comes at once; the route measures the rest.
    return EngineDone{pieces(request.text).size(), reply.size(), 0, std::nullopt};
}
