/*
 * Assembles the tab from top to bottom: the notice, the gesture explainer, the text on corrections
 * and the editor of the hold menu. The editor knows styles only as integer positions, and the
 * closures given to it translate between those and the preference. A change of the preference,
 * from the editor or elsewhere, comes back through a signal that rebuilds the editor.
 */
#include "Tovrik/settings/RewriteSettings.h"

#include "Tovrik/settings/GestureExplainer.h"
#include "Tovrik/settings/MenuArrangementSections.h"
#include "Tovrik/settings/PausedNotice.h"
#include "TovrikCore/prefs/Preferences.h"

RewriteSettings::RewriteSettings(Preferences &preferences, QWidget *parent) : Form(parent)
{
    addSection(new PausedNotice(preferences));
    addSection(new GestureExplainer(TriggerSide::right, preferences));

    auto *corrects = new FormSection(tr("What a double tap corrects"));
    auto *what =
        new QLabel(tr("Spelling, grammar and punctuation. The text keeps its language, its wording and its "
                      "tone."));
    what->setWordWrap(true);
    corrects->addRow(what);
    addSection(corrects);

    // The closures below keep copies of this list, taken once, while reading uses the preference's
    // current `all()`. Both must keep the same order and length: shown positions 2, 0 are written
    // back as styles[2], styles[0], and `at` throws on a position past the end.
    const std::vector<Rewrite::Style> styles = preferences.rewriteMenu().all();
    // Called for the initial text and again whenever the switched-off actions change, so both take
    // the same wording.
    const auto emptyText = [&preferences] {
        return preferences.actionsOff().contains(Preferences::Action::correct)
                   ? tr("Every style is hidden, so holding right Shift does nothing.")
                   : tr("Every style is hidden, so holding right Shift does nothing. A double tap still "
                        "corrects.");
    };
    MenuArrangementSections::Texts texts{
        //: A section header, the right Shift key's menu
        tr("Rewrite As Menu"),
        //: A section header, the styles the menu leaves out
        tr("Hidden Styles"),
        tr("Use the arrows to reorder. Every style also fixes errors and keeps the text's language."),
        emptyText(),
    };
    MenuArrangementSections::Source source{
        [&preferences] { return MenuArrangementSections::positions(preferences.rewriteMenu()); },
        [&preferences, styles](const MenuArrangementSections::Positions &positions) {
            preferences.setRewriteMenu(MenuArrangementSections::entries(positions, styles));
        },
        [styles](int entry) { return styles.at(size_t(entry)).title(); },
        [styles](int entry) { return styles.at(size_t(entry)).summary(); },
    };
    m_menu = new MenuArrangementSections(texts, source, true);
    addSection(m_menu);
    connect(&preferences, &Preferences::rewriteMenuChanged, m_menu, &MenuArrangementSections::rebuild);
    // With the menu as context object, the connection ends when the menu is deleted.
    connect(&preferences, &Preferences::actionsOffChanged, m_menu,
            [this, emptyText] { m_menu->setEmptyText(emptyText()); });
    addStretch();
}
