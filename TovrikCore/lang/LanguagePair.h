#pragma once

#include "TovrikCore/lang/Language.h"

#include <optional>

// The user's two languages: the one they write in (primary) and the one they mostly translate
// into (secondary), as saved and as in force. Only the saved ones are stored; the ones in force
// are derived again at each start.
struct LanguagePair
{
    std::optional<Language> savedPrimary;
    std::optional<Language> savedSecondary;
    Language currentPrimary = Language::englishUS();
    Language currentSecondary = Language::french();

    // From the stored codes (unsupported ones count as not saved) and the user's preferred
    // language identifiers.
    static LanguagePair make(const std::optional<QString> &savedPrimary,
                             const std::optional<QString> &savedSecondary,
                             const QStringList &preferredLanguages);

    Language primary() const { return currentPrimary; }
    Language secondary() const { return currentSecondary; }

    // The user picks one side; picking the language of the other side swaps the two.
    void setPrimary(const Language &language);
    void setSecondary(const Language &language);

    // The saved secondary when there is one apart from the primary, else the primary's partner.
    static Language defaultSecondary(const Language &forPrimary, const std::optional<Language> &saved);

    friend bool operator==(const LanguagePair &, const LanguagePair &) = default;
};
