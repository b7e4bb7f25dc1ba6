/*
 * Builds the settings page for translating and keeps it in step with the preferences. The
 * constructor takes one list of languages and shares it between both language pickers and the hold
 * menu's sections, so a combo box index and a menu entry number refer to the same order. A user's
 * choice is written to Preferences, whose change signals then refresh the example rows, the menu
 * sections and the text shown for an empty menu. Each widget is made before the signal connection
 * that uses it.
 */
#include "Tovrik/settings/TranslateSettings.h"

#include "Tovrik/settings/Bind.h"
#include "Tovrik/settings/ExampleRow.h"
#include "Tovrik/settings/GestureExplainer.h"
#include "Tovrik/settings/MenuArrangementSections.h"
#include "Tovrik/settings/PausedNotice.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QComboBox>

namespace {

// Rows are added in the order of `languages`, so a row's index is also an index into that vector.
// The constructor's setters rely on this: sorting or filtering the box by itself would store the
// wrong language.
QComboBox *languagePicker(const QString &title, const std::vector<Language> &languages, const QString &locale)
{
    auto *box = new QComboBox;
    for (const Language &language : languages)
        box->addItem(language.capitalizedName(locale), language.code());
    box->setAccessibleName(title);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// The position of `language` in the list, or -1 when it is absent, which QComboBox takes as no
// selection. In a list of three, a match on the second gives 1.
int indexOf(const std::vector<Language> &languages, const Language &language)
{
    const auto it = std::find(languages.begin(), languages.end(), language);
    return it == languages.end() ? -1 : int(it - languages.begin());
}

} // namespace

TranslateSettings::TranslateSettings(Preferences &preferences, QWidget *parent)
    : Form(parent), m_preferences(preferences)
{
    const QString locale = Language::interfaceLocale();
    // The hold menu's entries are every supported language, sorted by name in the interface locale.
    const std::vector<Language> languages = preferences.translateMenu().all();

    addSection(new PausedNotice(preferences));
    addSection(new GestureExplainer(TriggerSide::left, preferences));

    auto *pair = new FormSection(tr("Languages"));
    const QString writeIn = tr("I write in");
    const QString translateInto = tr("I mostly translate into");
    m_primary = languagePicker(writeIn, languages, locale);
    m_secondary = languagePicker(translateInto, languages, locale);
    // Both lambdas hold their own copy of `languages`, since they can run after the constructor's
    // local is gone. Reading turns the stored language into a row, writing turns the row back into
    // a language; at() throws for an index outside the list, -1 included.
    Bind::choice(
        m_primary, &preferences, &Preferences::languagesChanged,
        [&preferences, languages] { return indexOf(languages, preferences.primaryLanguage()); },
        [&preferences, languages](int index) {
            preferences.setPrimaryLanguage(languages.at(size_t(index)));
        });
    Bind::choice(
        m_secondary, &preferences, &Preferences::languagesChanged,
        [&preferences, languages] { return indexOf(languages, preferences.secondaryLanguage()); },
        [&preferences, languages](int index) {
            preferences.setSecondaryLanguage(languages.at(size_t(index)));
        });
    pair->addLabelledRow(writeIn, m_primary);
    pair->addLabelledRow(translateInto, m_secondary);
    addSection(pair);

    auto *examples = new FormSection(tr("What a double tap does"));
    for (ExampleRow *&row : m_examples) {
        row = new ExampleRow;
        examples->addRow(row);
    }
    addSection(examples);
    // Must follow the loop above, because it writes through the pointers in m_examples. This call
    // fills the rows once; the connection fills them again when the languages change.
    showExamples();
    connect(&preferences, &Preferences::languagesChanged, this, &TranslateSettings::showExamples);

    const auto emptyText = [&preferences] {
        return preferences.actionsOff().contains(Preferences::Action::translate)
                   ? tr("Every language is hidden, so holding left Shift does nothing.")
                   : tr("Every language is hidden, so holding left Shift does nothing. A double tap still "
                        "translates.");
    };
    MenuArrangementSections::Texts texts{
        //: A section header, the left Shift key's menu
        tr("Translate Into Menu"),
        //: A section header, the languages the menu leaves out
        tr("Hidden Languages"),
        tr("Use the arrows to reorder. The first nine take the number keys 1 to 9."),
        emptyText(),
    };
    // The sections work with entry numbers instead of languages: the setter turns positions back
    // into menu entries with the same `languages` that the name lookup indexes, so both must keep
    // one order.
    MenuArrangementSections::Source source{
        [&preferences] { return MenuArrangementSections::positions(preferences.translateMenu()); },
        [&preferences, languages](const MenuArrangementSections::Positions &positions) {
            preferences.setTranslateMenu(MenuArrangementSections::entries(positions, languages));
        },
        [languages, locale](int entry) { return languages.at(size_t(entry)).capitalizedName(locale); },
        {},
    };
    m_menu = new MenuArrangementSections(texts, source, false);
    addSection(m_menu);
    connect(&preferences, &Preferences::translateMenuChanged, m_menu, &MenuArrangementSections::rebuild);
    // `texts` holds the wording as it was at construction. Whether a double tap still translates
    // depends on the actions switched off, so the wording is worked out again when those change.
    connect(&preferences, &Preferences::actionsOffChanged, m_menu,
            [this, emptyText] { m_menu->setEmptyText(emptyText()); });
    addStretch();
}

// With English (United States) as primary and German as secondary, the first row pairs "English
// (United States) text" with German, and the second pairs any other language with English. The
// third row doesn't depend on the pair.
void TranslateSettings::showExamples()
{
    const QString locale = Language::interfaceLocale();
    const Language primary = m_preferences.primaryLanguage();
    const Language secondary = m_preferences.secondaryLanguage();
    //: Text written in a language, such as English (United States) text
    m_examples[0]->set(tr("%1 text").arg(primary.displayName(locale)), secondary.capitalizedName(locale));
    m_examples[1]->set(tr("Any other language"), primary.capitalizedName(locale));
    m_examples[2]->set(tr("A second double tap within 10 minutes"), tr("Your original text"),
                       tr("A second double tap within 10 minutes puts your original text back"));
}
