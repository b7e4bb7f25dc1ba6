#pragma once

#include "TovrikCore/appearance/Lining.h"
#include "TovrikCore/gesture/TriggerSide.h"
#include "TovrikCore/lang/LanguagePair.h"
#include "TovrikCore/menu/MenuArrangement.h"
#include "TovrikCore/model/Rewrite.h"
#include "TovrikCore/prefs/UserDefaults.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

// The process-wide copy of the user's lining, for the chip, which holds no reference to the
// preferences: navy until the preferences are made, then kept equal to Preferences::lining().
// Main thread only.
inline Lining currentLining = Lining::navy;

// The user's choices, each written to the user defaults the moment it changes, so there is no
// save step and nothing is lost at quit. A change that someone else makes to the stored file is
// taken in and announced as if the user had made it here, so every view follows. Main thread only.
//
// Every change signal fires only on a real change; an equal value is still written again.
// The two language setters always announce a change of the pair.
class Preferences final : public QObject
{
    Q_OBJECT

public:
    // The gestures that can be switched off, in this order wherever they are listed or stored.
    enum class Action { translate, translateInto, correct, rewriteAs };
    static constexpr std::array<Action, 4> allActions{Action::translate, Action::translateInto,
                                                      Action::correct, Action::rewriteAs};
    static QString rawValue(Action action);
    static std::optional<Action> actionFromRawValue(const QString &rawValue);

    // Where the languages the user prefers come from; the system's by default.
    struct Locales
    {
        QStringList preferredLanguages;
        // The locale the program names languages in.
        QString interfaceLocale;
        static Locales system();
    };

    // Reads every key; absent keys take their defaults and nothing is written back.
    explicit Preferences(std::shared_ptr<UserDefaults> defaults, const Locales &locales = Locales::system(),
                         QObject *parent = nullptr);

    UserDefaults &defaults() const { return *m_defaults; }

    LanguagePair languages() const { return m_languages; }
    // Writes no key: only the two language setters below store the pair.
    void setLanguages(const LanguagePair &languages);
    Language primaryLanguage() const { return m_languages.currentPrimary; }
    Language secondaryLanguage() const { return m_languages.currentSecondary; }
    // Choosing the language of the other side swaps the two; both always announce a change.
    void setPrimaryLanguage(const Language &language);
    void setSecondaryLanguage(const Language &language);

    MenuArrangement<Language> translateMenu() const { return m_translateMenu; }
    void setTranslateMenu(const MenuArrangement<Language> &menu);

    MenuArrangement<Rewrite::Style> rewriteMenu() const { return m_rewriteMenu; }
    void setRewriteMenu(const MenuArrangement<Rewrite::Style> &menu);

    // What a hold of one Shift key offers, in menu order: the shown styles on the right, the
    // shown target languages on the left; empty when nothing is shown.
    QList<Rewrite> menu(TriggerSide side) const;

    bool isPaused() const { return m_isPaused; }
    void setIsPaused(bool paused);

    // Application identifiers in which the gestures do nothing, as the user listed them.
    QStringList turnOffIn() const { return m_turnOffIn; }
    void setTurnOffIn(const QStringList &applications);

    bool welcomeSeen() const { return m_welcomeSeen; }
    void setWelcomeSeen(bool seen);

    QSet<Action> actionsOff() const { return m_actionsOff; }
    void setActionsOff(const QSet<Action> &actions);
    // Switches one gesture off or on in place; announces a change even when there was none.
    void setActionOff(Action action, bool off);

    Lining lining() const { return m_lining; }
    void setLining(Lining lining);

    void persistLanguages();
    void persistActionsOff();
    void persistLining();

signals:
    void languagesChanged();
    void translateMenuChanged();
    void rewriteMenuChanged();
    void isPausedChanged();
    void turnOffInChanged();
    void welcomeSeenChanged();
    void actionsOffChanged();
    void liningChanged();

private:
    // Reads the keys someone else changed on disk again, by the same rules as at start.
    void takeStoredValues(const QStringList &keys);
    void persistTranslateMenu();
    void persistRewriteMenu();

    std::shared_ptr<UserDefaults> m_defaults;
    Locales m_locales;
    LanguagePair m_languages;
    MenuArrangement<Language> m_translateMenu;
    MenuArrangement<Rewrite::Style> m_rewriteMenu;
    bool m_isPaused = false;
    QStringList m_turnOffIn;
    bool m_welcomeSeen = false;
    QSet<Action> m_actionsOff;
    Lining m_lining = Lining::navy;
};

inline size_t qHash(Preferences::Action action, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(action), seed);
}
