#pragma once

#include "TovrikCore/text/TextSpan.h"

#include <QString>

#include <optional>

// Comparisons of user text that ignore how lines end ("\r\n", "\r" and "\n" are one) and treat
// canonically equivalent sequences as equal. Searches are case-sensitive, match whole characters
// only and use no locale.
namespace TextMatch {

// "\r\n" becomes "\n", then every remaining "\r" becomes "\n".
QString normalizedLineEndings(const QString &text);

bool sameText(const QString &a, const QString &b);

// 0, 1, or 2 for two or more (overlapping occurrences count); an empty needle gives 0.
int occurrenceCount(const QString &of, const QString &in);

// Whether replacing one occurrence of `original` in `before` by `replacement` gives `after`.
bool pasteLanded(const QString &original, const QString &replacement, const QString &before,
                 const QString &after);

// Whether a fresh reading of a field's selection still shows the stored one.
bool sameSelection(const std::optional<TextSpan> &range, const std::optional<QString> &text,
                   const std::optional<TextSpan> &freshRange, const std::optional<QString> &freshText);

// Whether a write of `text` over `range` is confirmed by what is now found there (read with the
// new text's length), given the text the range held before and the field's lengths before and
// after the write.
bool newTextLanded(const std::optional<QString> &found, const QString &old,
                   std::optional<qint64> lengthBefore, std::optional<qint64> lengthAfter,
                   const TextSpan &range, const QString &text);

} // namespace TextMatch
