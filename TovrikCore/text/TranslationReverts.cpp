/*
 * Remembers which text each recent translation replaced, so that selecting the translation can
 * bring that text back. Recording and lookup both prune by age first, then match on the key form,
 * so outer white space and line-ending style make no difference. A new record removes any entry
 * with the same key and goes to the end, which lets the size limit cut from the front.
 */
#include "TovrikCore/text/TranslationReverts.h"

#include "TovrikCore/text/CharacterBoundary.h"
#include "TovrikCore/text/TextMatch.h"

#include <algorithm>

QString TranslationReverts::keyForm(const QString &text)
{
    return TextMatch::normalizedLineEndings(CharacterBoundary::trimmedWhiteSpace(text));
}

void TranslationReverts::record(const QString &translation, const QString &original, double at)
{
    prune(at);
    const QString key = keyForm(translation);
    const QString kept = CharacterBoundary::trimmedWhiteSpace(original);
    if (key.isEmpty() || kept.isEmpty())
        return;
    if (TextMatch::sameText(keyForm(original), key))
        return; // the translation changed nothing

    const auto sameKey = [&key](const Entry &entry) { return TextMatch::sameText(entry.key, key); };
    const auto earlier = std::find_if(entries.cbegin(), entries.cend(), sameKey);
    // Ambiguity sticks: once "Hi" came from both "Hallo" and "Salut", recording "Hallo" again
    // still leaves no original while that entry lives.
    std::optional<QString> remembered = kept;
    if (earlier != entries.cend() &&
        !(earlier->original && TextMatch::sameText(keyForm(*earlier->original), keyForm(kept)))) {
        // Two different texts gave this translation: putting either back could be wrong.
        remembered.reset();
    }
    // This removal invalidates `earlier`, so `remembered` has to be settled before it.
    entries.removeIf(sameKey);
    entries.append(Entry{key, remembered, at});
    if (entries.size() > limit)
        entries.remove(0, entries.size() - limit);
}

std::optional<QString> TranslationReverts::original(const QString &forSelection, double now)
{
    prune(now);
    const QString key = keyForm(forSelection);
    if (key.isEmpty())
        return std::nullopt;
    const auto found = std::find_if(entries.cbegin(), entries.cend(), [&key](const Entry &entry) {
        return TextMatch::sameText(entry.key, key);
    });
    if (found == entries.cend() || !found->original)
        return std::nullopt;
    // The selection " Hola " with the original "Hello" gives " Hello ", keeping the spacing around
    // it.
    return CharacterBoundary::leadingWhiteSpace(forSelection) + *found->original +
           CharacterBoundary::trailingWhiteSpace(forSelection);
}

void TranslationReverts::prune(double now)
{
    entries.removeIf([now](const Entry &entry) { return now - entry.at >= lifetime; });
}
