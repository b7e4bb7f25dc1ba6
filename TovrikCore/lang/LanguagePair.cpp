/*
 * Resolves stored language codes into the pair in force and updates saved and current values
 * together when the user picks a side. Both make and setPrimary derive the current secondary
 * through defaultSecondary, while setSecondary assigns it directly.
 */
#include "TovrikCore/lang/LanguagePair.h"

namespace {

std::optional<Language> languageFor(const std::optional<QString> &code)
{
    return code ? Language::fromIdentifier(*code) : std::nullopt;
}

} // namespace

LanguagePair LanguagePair::make(const std::optional<QString> &savedPrimary,
                                const std::optional<QString> &savedSecondary,
                                const QStringList &preferredLanguages)
{
    LanguagePair pair;
    pair.savedPrimary = languageFor(savedPrimary);
    pair.savedSecondary = languageFor(savedSecondary);
    pair.currentPrimary = pair.savedPrimary.value_or(Language::firstSupported(preferredLanguages));
    pair.currentSecondary = defaultSecondary(pair.currentPrimary, pair.savedSecondary);
    return pair;
}

void LanguagePair::setPrimary(const Language &language)
{
    // Must run before currentPrimary is overwritten: with English and French in force, picking
    // French saves English, which defaultSecondary then returns.
    if (language == currentSecondary)
        savedSecondary = currentPrimary;
    savedPrimary = language;
    currentPrimary = language;
    currentSecondary = defaultSecondary(language, savedSecondary);
}

void LanguagePair::setSecondary(const Language &language)
{
    if (language == currentPrimary) {
        // The old secondary moves over before it is overwritten below, and is saved too so the
        // swap survives a restart.
        currentPrimary = currentSecondary;
        savedPrimary = currentSecondary;
    }
    savedSecondary = language;
    currentSecondary = language;
}

Language LanguagePair::defaultSecondary(const Language &forPrimary, const std::optional<Language> &saved)
{
    if (saved && *saved != forPrimary)
        return *saved;
    return Language::defaultPartner(forPrimary);
}
