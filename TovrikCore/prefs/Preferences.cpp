/*
 * Holds the user's choices in memory and keeps them in step with the stored values in both
 * directions. The constructor reads the keys through UserDefaults; the setters, apart from
 * setLanguages, update the member, store it and then emit, so a slot finds both already new.
 * Changes made on disk come in through takeStoredValues, which reads by the constructor's rules
 * and stores nothing. The global currentLining has to move together with m_lining, before
 * liningChanged goes out.
 */
#include "TovrikCore/prefs/Preferences.h"

#include "TovrikCore/lang/PreferredLanguages.h"

#include <algorithm>

namespace {

namespace Key {
// These strings are the names in the stored file: after a rename here, the value under the old
// name is no longer found and the default comes back.
const QString primaryLanguage = QStringLiteral("primaryLanguage");
const QString secondaryLanguage = QStringLiteral("secondaryLanguage");
const QString translateMenu = QStringLiteral("translateMenu");
const QString rewriteMenu = QStringLiteral("rewriteMenu");
const QString paused = QStringLiteral("paused");
const QString turnOffIn = QStringLiteral("turnOffIn");
const QString welcomeSeen = QStringLiteral("welcomeSeen");
const QString actionsOff = QStringLiteral("actionsOff");
const QString lining = QStringLiteral("lining");
} // namespace Key

std::vector<Language> toVector(const QList<Language> &list)
{
    return std::vector<Language>(list.begin(), list.end());
}

// A missing key gives the default languages, while a stored empty list gives an empty menu.
// Unrecognised codes are dropped one by one, but an entry that is not a string makes
// stringArrayForKey return nothing, so ["de", 5] falls back to the defaults as a whole.
MenuArrangement<Language> readTranslateMenu(const UserDefaults &defaults, const QString &interfaceLocale)
{
    std::vector<Language> shown;
    if (const std::optional<QStringList> stored = defaults.stringArrayForKey(Key::translateMenu)) {
        for (const QString &code : *stored) {
            if (const std::optional<Language> language = Language::fromIdentifier(code))
                shown.push_back(*language);
        }
    } else {
        shown = toVector(Language::defaultMenuLanguages());
    }
    return MenuArrangement<Language>(toVector(Language::sortedByName(interfaceLocale)), shown);
}

MenuArrangement<Rewrite::Style> readRewriteMenu(const UserDefaults &defaults)
{
    const auto &styles = Rewrite::Style::allCases();
    std::vector<Rewrite::Style> all(styles.begin(), styles.end());
    std::vector<Rewrite::Style> shown;
    if (const std::optional<QStringList> stored = defaults.stringArrayForKey(Key::rewriteMenu)) {
        for (const QString &name : *stored) {
            if (const std::optional<Rewrite::Style> style = Rewrite::Style::fromRawValue(name))
                shown.push_back(*style);
        }
    } else {
        shown = all;
    }
    // `shown` holds its own copy of the styles, so moving `all` away does not empty it.
    return MenuArrangement<Rewrite::Style>(std::move(all), shown);
}

// With no key the set is empty, so every gesture is on. Unknown names are skipped, and the next
// persistActionsOff stores the list without them.
QSet<Preferences::Action> readActionsOff(const UserDefaults &defaults)
{
    QSet<Preferences::Action> actions;
    for (const QString &name : defaults.stringArrayForKey(Key::actionsOff).value_or(QStringList())) {
        if (const std::optional<Preferences::Action> action = Preferences::actionFromRawValue(name))
            actions.insert(*action);
    }
    return actions;
}

} // namespace

QString Preferences::rawValue(Action action)
{
    switch (action) {
    case Action::translate:
        return QStringLiteral("translate");
    case Action::translateInto:
        return QStringLiteral("translateInto");
    case Action::correct:
        return QStringLiteral("correct");
    case Action::rewriteAs:
        return QStringLiteral("rewriteAs");
    }
    // Reached only by a value outside the enum, which is undefined behaviour. A new Action needs a
    // case above and a place in allActions, or actionFromRawValue will not find it.
    Q_UNREACHABLE();
}

// Searches by rawValue, so the two directions cannot drift apart. The match is exact: "Translate"
// finds nothing.
std::optional<Preferences::Action> Preferences::actionFromRawValue(const QString &rawValue)
{
    for (const Action action : allActions) {
        if (Preferences::rawValue(action) == rawValue)
            return action;
    }
    return std::nullopt;
}

Preferences::Locales Preferences::Locales::system()
{
    return {::preferredLanguages(), Language::interfaceLocale()};
}

// m_defaults is declared first and so is initialised first; the later initialisers must read
// through it, since the parameter has been moved from. It must not be null.
Preferences::Preferences(std::shared_ptr<UserDefaults> defaults, const Locales &locales, QObject *parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_locales(locales),
      m_languages(LanguagePair::make(m_defaults->stringForKey(Key::primaryLanguage),
                                     m_defaults->stringForKey(Key::secondaryLanguage),
                                     locales.preferredLanguages)),
      m_translateMenu(readTranslateMenu(*m_defaults, locales.interfaceLocale)),
      m_rewriteMenu(readRewriteMenu(*m_defaults)), m_isPaused(m_defaults->boolForKey(Key::paused)),
      m_turnOffIn(m_defaults->stringArrayForKey(Key::turnOffIn).value_or(QStringList())),
      m_welcomeSeen(m_defaults->boolForKey(Key::welcomeSeen)), m_actionsOff(readActionsOff(*m_defaults)),
      m_lining(Lining::fromStoredValue(m_defaults->stringForKey(Key::lining)))
{
    currentLining = m_lining;
    connect(m_defaults.get(), &UserDefaults::changedOnDisk, this, &Preferences::takeStoredValues);
}

// The blocks run in turn, each updating its member before it emits. When one batch changes both
// languages and menus, a slot on languagesChanged still sees the old menus.
void Preferences::takeStoredValues(const QStringList &keys)
{
    // Each value is read by its own rule and announced only when it differs from the one held;
    // nothing is written back, so a word this program does not know stays in the file.
    const auto changed = [&keys](std::initializer_list<const QString *> names) {
        // Pointers spare copying the key strings; the comparison is of the text, not the address.
        return std::any_of(names.begin(), names.end(),
                           [&keys](const QString *name) { return keys.contains(*name); });
    };
    // The pair is built from both keys together, so a change to either one reads both again.
    if (changed({&Key::primaryLanguage, &Key::secondaryLanguage})) {
        setLanguages(LanguagePair::make(m_defaults->stringForKey(Key::primaryLanguage),
                                        m_defaults->stringForKey(Key::secondaryLanguage),
                                        m_locales.preferredLanguages));
    }
    if (changed({&Key::translateMenu})) {
        MenuArrangement<Language> menu = readTranslateMenu(*m_defaults, m_locales.interfaceLocale);
        if (!(menu == m_translateMenu)) {
            m_translateMenu = std::move(menu);
            emit translateMenuChanged();
        }
    }
    if (changed({&Key::rewriteMenu})) {
        MenuArrangement<Rewrite::Style> menu = readRewriteMenu(*m_defaults);
        if (!(menu == m_rewriteMenu)) {
            m_rewriteMenu = std::move(menu);
            emit rewriteMenuChanged();
        }
    }
    if (changed({&Key::paused}) && m_defaults->boolForKey(Key::paused) != m_isPaused) {
        // The values are known to differ here, so flipping equals assigning: stored true against
        // held false becomes true.
        m_isPaused = !m_isPaused;
        emit isPausedChanged();
    }
    if (changed({&Key::turnOffIn})) {
        QStringList applications = m_defaults->stringArrayForKey(Key::turnOffIn).value_or(QStringList());
        if (applications != m_turnOffIn) {
            m_turnOffIn = std::move(applications);
            emit turnOffInChanged();
        }
    }
    if (changed({&Key::welcomeSeen}) && m_defaults->boolForKey(Key::welcomeSeen) != m_welcomeSeen) {
        m_welcomeSeen = !m_welcomeSeen;
        emit welcomeSeenChanged();
    }
    if (changed({&Key::actionsOff})) {
        QSet<Action> actions = readActionsOff(*m_defaults);
        if (actions != m_actionsOff) {
            m_actionsOff = std::move(actions);
            emit actionsOffChanged();
        }
    }
    if (changed({&Key::lining})) {
        const Lining lining = Lining::fromStoredValue(m_defaults->stringForKey(Key::lining));
        // Set before the signal, so a slot that redraws the chip already finds the new lining.
        currentLining = lining;
        if (lining != m_lining) {
            m_lining = lining;
            emit liningChanged();
        }
    }
}

void Preferences::setLanguages(const LanguagePair &languages)
{
    // Compared before the assignment, which would make the two equal; the other setters keep the
    // same order.
    const bool changed = languages != m_languages;
    m_languages = languages;
    if (changed)
        emit languagesChanged();
}

void Preferences::setPrimaryLanguage(const Language &language)
{
    m_languages.setPrimary(language);
    // Setting one side may have altered the other, so both saved languages are stored, not just
    // this one.
    persistLanguages();
    emit languagesChanged();
}

void Preferences::setSecondaryLanguage(const Language &language)
{
    m_languages.setSecondary(language);
    persistLanguages();
    emit languagesChanged();
}

void Preferences::setTranslateMenu(const MenuArrangement<Language> &menu)
{
    const bool changed = !(menu == m_translateMenu);
    m_translateMenu = menu;
    // Storing an equal menu still matters: a menu that was only the default becomes a stored
    // choice and no longer follows defaultMenuLanguages.
    persistTranslateMenu();
    if (changed)
        emit translateMenuChanged();
}

void Preferences::setRewriteMenu(const MenuArrangement<Rewrite::Style> &menu)
{
    const bool changed = !(menu == m_rewriteMenu);
    m_rewriteMenu = menu;
    persistRewriteMenu();
    if (changed)
        emit rewriteMenuChanged();
}

QList<Rewrite> Preferences::menu(TriggerSide side) const
{
    QList<Rewrite> entries;
    if (side == TriggerSide::right) {
        for (const Rewrite::Style style : m_rewriteMenu.shown())
            entries.append(Rewrite::restyle(style));
    } else {
        for (const Language &language : m_translateMenu.shown())
            entries.append(Rewrite::translateInto(language));
    }
    return entries;
}

void Preferences::setIsPaused(bool paused)
{
    const bool changed = paused != m_isPaused;
    m_isPaused = paused;
    // The result is not checked: after a failed write UserDefaults keeps the value in memory for
    // its next write, and the setting applies meanwhile.
    m_defaults->setBool(Key::paused, paused);
    if (changed)
        emit isPausedChanged();
}

void Preferences::setTurnOffIn(const QStringList &applications)
{
    // Order and repeats count: the same applications listed in another order are a change.
    const bool changed = applications != m_turnOffIn;
    m_turnOffIn = applications;
    m_defaults->setStringArray(Key::turnOffIn, applications);
    if (changed)
        emit turnOffInChanged();
}

void Preferences::setWelcomeSeen(bool seen)
{
    const bool changed = seen != m_welcomeSeen;
    m_welcomeSeen = seen;
    m_defaults->setBool(Key::welcomeSeen, seen);
    if (changed)
        emit welcomeSeenChanged();
}

void Preferences::setActionsOff(const QSet<Action> &actions)
{
    const bool changed = actions != m_actionsOff;
    m_actionsOff = actions;
    persistActionsOff();
    if (changed)
        emit actionsOffChanged();
}

void Preferences::setActionOff(Action action, bool off)
{
    if (off)
        m_actionsOff.insert(action);
    else
        m_actionsOff.remove(action);
    persistActionsOff();
    // Emitted even when nothing changed, so a slot that calls setActionOff unconditionally would
    // recurse without end.
    emit actionsOffChanged();
}

void Preferences::setLining(Lining lining)
{
    if (lining == m_lining) {
        // Stores the key even if the lining was only a default so far, and sets currentLining
        // again.
        persistLining();
        return;
    }
    m_lining = lining;
    persistLining();
    emit liningChanged();
}

// A side with no saved choice is not written, and a key already stored for it is left as it is.
// With only savedPrimary set, only primaryLanguage is written.
void Preferences::persistLanguages()
{
    if (m_languages.savedPrimary)
        m_defaults->setString(Key::primaryLanguage, m_languages.savedPrimary->code());
    if (m_languages.savedSecondary)
        m_defaults->setString(Key::secondaryLanguage, m_languages.savedSecondary->code());
}

void Preferences::persistActionsOff()
{
    // In case order, so the stored order never depends on the order of switching.
    QStringList names;
    // Switching off rewriteAs and then translate stores ["translate", "rewriteAs"]. An empty set
    // stores an empty list, which reads back as every gesture on.
    for (const Action action : allActions) {
        if (m_actionsOff.contains(action))
            names.append(rawValue(action));
    }
    m_defaults->setStringArray(Key::actionsOff, names);
}

void Preferences::persistLining()
{
    m_defaults->setString(Key::lining, m_lining.rawValue());
    // setLining relies on this line to update the global before it emits.
    currentLining = m_lining;
}

void Preferences::persistTranslateMenu()
{
    QStringList codes;
    for (const Language &language : m_translateMenu.shown())
        codes.append(language.code());
    // With nothing shown this stores an empty list rather than removing the key, so the menu stays
    // empty at the next start.
    m_defaults->setStringArray(Key::translateMenu, codes);
}

// Only the shown styles are stored, in menu order; readRewriteMenu supplies the full list from
// allCases on each read.
void Preferences::persistRewriteMenu()
{
    QStringList names;
    for (const Rewrite::Style style : m_rewriteMenu.shown())
        names.append(style.rawValue());
    m_defaults->setStringArray(Key::rewriteMenu, names);
}
