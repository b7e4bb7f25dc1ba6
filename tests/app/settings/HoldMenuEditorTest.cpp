/*
 * Drives the rewrite and translate settings tabs and checks what they show against what lands in
 * the stored preferences. A test builds its tab on the fixture's Preferences, acts through a
 * widget, the editor or the preferences object, and then finds widgets again by their accessible
 * names. A change to a menu rebuilds its rows and leaves the old ones for deferred deletion, so
 * settle() has to run between such a change and the next lookup. The language pickers are read
 * straight after the change, without settle().
 */
#include "Tovrik/settings/MenuArrangementSections.h"
#include "Tovrik/settings/RewriteSettings.h"
#include "Tovrik/settings/TranslateSettings.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class HoldMenuEditor : public ::testing::Test
{
protected:
    // A fresh temporary file per test keeps stored menus from leaking between tests. The defaults
    // are shared with Preferences, so a test can read the raw keys that the tab writes.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_shared<UserDefaults>(dir.filePath("preferences.json"));
        preferences = std::make_unique<Preferences>(defaults, Preferences::Locales{{"en-US"}, "en"});
    }
    // The editor inside a tab (the second editor-bearing widget of the tab).
    MenuArrangementSections *editor(QWidget *tab) { return tab->findChild<MenuArrangementSections *>(); }
    // Settles the deferred deletions of rebuilt rows.
    void settle()
    {
        // Queued events run first because they may rebuild rows and post deletions.
        // processEvents() leaves DeferredDelete events alone outside a running event loop, so they
        // are sent explicitly; otherwise the old rows would still be found.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Leaves out widgets that are hidden themselves or sit in another window. isHidden() reads the
    // widget's own flag, so a widget inside a hidden parent can still be in the result.
    template<typename T> QList<T *> live(QWidget *root)
    {
        QList<T *> found;
        for (T *widget : root->findChildren<T *>())
            if (!widget->isHidden() && widget->window() == root->window())
                found << widget;
        return found;
    }
    QStringList numbers(QWidget *root)
    {
        QStringList names;
        for (QLabel *label : live<QLabel>(root))
            if (label->accessibleName().startsWith("Number key "))
                names << label->accessibleName();
        return names;
    }
    // Matches the accessible name or the visible text and returns the first hit. Null means that
    // no live button has the name, which is how a missing move button is checked.
    QAbstractButton *button(QWidget *root, const QString &name)
    {
        for (QAbstractButton *candidate : live<QAbstractButton>(root))
            if (candidate->accessibleName() == name || candidate->text() == name)
                return candidate;
        return nullptr;
    }

    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<Preferences> preferences;
};

TEST_F(HoldMenuEditor, RewriteStylesReorderHideAndWarn)
{
    RewriteSettings tab(*preferences);
    tab.resize(460, 900);
    tab.show();
    EXPECT_EQ(numbers(&tab), QStringList({"Number key 1", "Number key 2", "Number key 3", "Number key 4"}));
    // Nothing hidden: no hidden section.
    EXPECT_TRUE(editor(&tab)->hiddenSection()->isHidden());
    // The ends of the list limit the moves: the first row cannot go up and the last cannot go
    // down.
    EXPECT_FALSE(button(&tab, "Move Professional up")->isEnabled());
    EXPECT_TRUE(button(&tab, "Move Professional down")->isEnabled());
    EXPECT_FALSE(button(&tab, "Move Email down")->isEnabled());

    // One step down swaps neighbours: Professional leaves the first place to Concise, and the
    // other two stay where they are.
    button(&tab, "Move Professional down")->click();
    settle();
    EXPECT_EQ(defaults->stringArrayForKey("rewriteMenu"),
              QStringList({"concise", "professional", "clearer", "email"}));

    // Hiding: the entry moves to the hidden list, expanded in this tab, and the count shows.
    auto *show = qobject_cast<QCheckBox *>(button(&tab, "Show Concise in the menu"));
    // The cast gives null both for a missing button and for one that is not a check box, so this
    // one check covers both.
    ASSERT_TRUE(show);
    show->setChecked(false);
    // The rows are rebuilt here, so the check box held in show must not be used after this line.
    settle();
    EXPECT_EQ(defaults->stringArrayForKey("rewriteMenu"), QStringList({"professional", "clearer", "email"}));
    EXPECT_FALSE(editor(&tab)->hiddenSection()->isHidden());
    EXPECT_EQ(editor(&tab)->hiddenSection()->findChild<QToolButton *>()->text(), "Hidden Styles (1)");
    EXPECT_TRUE(button(&tab, "Show Concise in the menu"));
    // A hidden entry keeps its check box, which can bring it back, but has no place in the order
    // and so no move buttons.
    EXPECT_FALSE(button(&tab, "Move Concise up"));

    // Every style hidden: the warning replaces the footer, and follows the double tap's switch.
    for (const char *name :
         {"Show Professional in the menu", "Show Clearer in the menu", "Show Email in the menu"}) {
        // Each round looks its check box up anew, since the round before replaced the rows.
        qobject_cast<QCheckBox *>(button(&tab, name))->setChecked(false);
        settle();
    }
    // An empty list has to be stored. A missing key would give an empty optional, which does not
    // equal an empty list.
    EXPECT_EQ(defaults->stringArrayForKey("rewriteMenu"), QStringList());
    // Searches the shown section anew on each call, as the warning may have been replaced, and
    // gives an empty string when there is none.
    const auto warning = [&] {
        for (QWidget *widget : live<QWidget>(editor(&tab)->shownSection()))
            if (widget->accessibleName().startsWith("Every style is hidden"))
                return widget->accessibleName();
        return QString();
    };
    EXPECT_EQ(warning(),
              "Every style is hidden, so holding right Shift does nothing. A double tap still corrects.");
    // The switch is changed in the preferences and not in the tab, so the new wording proves that
    // the open editor follows outside changes.
    preferences->setActionOff(Preferences::Action::correct, true);
    settle();
    EXPECT_EQ(warning(), "Every style is hidden, so holding right Shift does nothing.");
}

TEST_F(HoldMenuEditor, LanguagesNumberTheFirstNineAndDragging)
{
    TranslateSettings tab(*preferences);
    tab.resize(460, 1200);
    tab.show();
    MenuArrangementSections *menu = editor(&tab);
    // Nine default languages shown out of 31; the hidden list starts folded.
    EXPECT_EQ(numbers(&tab).size(), 9);
    EXPECT_EQ(menu->hiddenSection()->findChild<QToolButton *>()->text(), "Hidden Languages (22)");
    EXPECT_FALSE(menu->showsHidden());

    // Hiding the third renumbers those after it.
    auto shown = preferences->translateMenu().shown();
    // The size is asserted before shown[2] is read. The list is also kept as the order before any
    // change, for the comparison at the end.
    ASSERT_EQ(shown.size(), 9u);
    const Language third = shown[2];
    MenuArrangement<Language> arrangement = preferences->translateMenu();
    arrangement.setShown(third, false);
    // The arrangement is edited as a separate value, and the open tab learns of the change once it
    // is set back.
    preferences->setTranslateMenu(arrangement);
    settle();
    // Nine less one is eight: no language from the hidden list moves up to fill the place.
    EXPECT_EQ(numbers(&tab).size(), 8);

    // A drag of the first row to the end makes it the last.
    menu->dropRow(0, 8);
    settle();
    const QStringList stored = *defaults->stringArrayForKey("translateMenu");
    ASSERT_EQ(stored.size(), 8);
    // The hidden language was at index 2, so the old entries 0 and 1 still led the list before the
    // drag. Moving entry 0 to the end leaves entry 1 first.
    EXPECT_EQ(stored.last(), shown[0].code());
    EXPECT_EQ(stored.first(), shown[1].code());
}

TEST_F(HoldMenuEditor, LanguagePickersSwapAndTheExamplesFollow)
{
    preferences->setPrimaryLanguage(Language::englishUS());
    preferences->setSecondaryLanguage(Language::french());
    TranslateSettings tab(*preferences);
    QList<QComboBox *> pickers = tab.findChildren<QComboBox *>();
    ASSERT_EQ(pickers.size(), 2);
    // The pickers are told apart by accessible name, so the order in which findChildren() returns
    // them does not matter.
    QComboBox *writeIn = pickers[0]->accessibleName() == "I write in" ? pickers[0] : pickers[1];
    QComboBox *into = writeIn == pickers[0] ? pickers[1] : pickers[0];
    EXPECT_EQ(into->accessibleName(), "I mostly translate into");
    EXPECT_EQ(writeIn->currentText(), "English (United States)");
    EXPECT_EQ(into->currentText(), "French");
    // Collects the spoken example lines in the order of the widget tree. value() gives an empty
    // string for a row that does not exist, so a missing line fails the comparison instead of
    // reading out of range.
    const auto example = [&](int row) {
        QStringList spoken;
        for (QWidget *widget : tab.findChildren<QWidget *>())
            if (widget->accessibleName().contains(" goes to ") ||
                widget->accessibleName().contains("puts your"))
                spoken << widget->accessibleName();
        return spoken.value(row);
    };
    EXPECT_EQ(example(0), "English (United States) text goes to French");
    EXPECT_EQ(example(1), "Any other language goes to English (United States)");
    EXPECT_EQ(example(2), "A second double tap within 10 minutes puts your original text back");

    // Choosing the other side's language swaps the two.
    into->setCurrentIndex(into->findData("en-US"));
    EXPECT_EQ(defaults->stringForKey("primaryLanguage"), "fr");
    EXPECT_EQ(defaults->stringForKey("secondaryLanguage"), "en-US");
    EXPECT_EQ(writeIn->currentText(), "French");
    EXPECT_EQ(into->currentText(), "English (United States)");
    EXPECT_EQ(example(0), "French text goes to English (United States)");
}

} // namespace
