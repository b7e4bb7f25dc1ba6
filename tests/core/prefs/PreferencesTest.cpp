/*
 * Checks how settings are read from a JSON file, written back to it and announced by signals. A
 * test may first put a file in a temporary folder, then opens the preferences on it, changes them
 * through the setters, and reads the file again from disk to see what was stored. Opening a second
 * time stands for a restart. The lining is also copied to a global variable that outlives a test,
 * so tests that check it set it to another value first or expect a different one after.
 */
#include "TovrikCore/prefs/Preferences.h"
#include "RowName.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// Readable failures: Language is in the global namespace, so its printer must be too.
static void PrintTo(const Language &language, std::ostream *os)
{
    *os << language.code().toStdString();
}

namespace {

Language lang(const char *code)
{
    // The result is used without a check, so the code must name a supported language.
    return *Language::fromIdentifier(QString::fromLatin1(code));
}

// Turns the styles into their stored words, so they can be compared with plain lists and a failure
// prints readable text.
QStringList names(const std::vector<Rewrite::Style> &styles)
{
    QStringList list;
    for (const Rewrite::Style style : styles)
        list << style.rawValue();
    return list;
}

QStringList codes(const std::vector<Language> &languages)
{
    QStringList list;
    for (const Language &language : languages)
        list << language.code();
    return list;
}

// The first language gives the primary, de, and the second gives the secondary, en-US, as long as
// nothing is saved.
const Preferences::Locales germanUser{{"de-DE", "en-US"}, "en"};

// A user-defaults file in a fresh configuration folder.
class PreferencesFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure during the set-up keeps the test body from running.
        ASSERT_TRUE(folder.isValid());
        // The folder is not made here: the first write must make it.
        path = folder.filePath("app.tovrik.Tovrik/preferences.json");
    }

    void writeFile(const QByteArray &contents)
    {
        QDir().mkpath(folder.filePath("app.tovrik.Tovrik"));
        QFile file(path);
        // A failure here leaves only this helper, not the test that called it, but it still marks
        // the test as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Reads the disk anew at each call and not the object in memory, so a check right after a
    // setter proves that the setter has already written. A missing or unparsable file gives an
    // empty object, in which each key is undefined.
    QJsonObject stored() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Makes a new store over the same path each time, so values come from the file and not from an
    // earlier store. A file a test prepares must be in place before this call. The store stays in
    // the fixture so that a test can ask it where a damaged file went.
    std::unique_ptr<Preferences> open(const Preferences::Locales &locales = germanUser)
    {
        defaults = std::make_shared<UserDefaults>(path);
        return std::make_unique<Preferences>(defaults, locales);
    }

    QTemporaryDir folder;
    QString path;
    std::shared_ptr<UserDefaults> defaults;
};

TEST_F(PreferencesFile, EmptyDefaultsGiveEveryDefaultAndWriteNothing)
{
    // Any value but navy will do: it shows below that opening the preferences sets the global.
    currentLining = Lining::tone;
    const auto prefs = open();
    EXPECT_EQ(prefs->primaryLanguage(), lang("de"));
    EXPECT_EQ(prefs->secondaryLanguage(), lang("en-US"));
    // The primary language above is worked out from the user's locales, and that does not make it
    // a saved one.
    EXPECT_EQ(prefs->languages().savedPrimary, std::nullopt);
    EXPECT_EQ(codes(prefs->translateMenu().shown()),
              QStringList({"en-US", "en-GB", "fr", "es", "de", "it", "pt-BR", "pt-PT", "nl"}));
    // The menu knows 31 languages and shows nine of them. Later tests take a count of nine as the
    // sign of the default menu.
    EXPECT_EQ(prefs->translateMenu().all().size(), 31u);
    EXPECT_EQ(names(prefs->rewriteMenu().shown()),
              QStringList({"professional", "concise", "clearer", "email"}));
    EXPECT_FALSE(prefs->isPaused());
    EXPECT_TRUE(prefs->turnOffIn().isEmpty());
    EXPECT_FALSE(prefs->welcomeSeen());
    EXPECT_TRUE(prefs->actionsOff().isEmpty());
    EXPECT_EQ(prefs->lining(), Lining::navy);
    EXPECT_EQ(currentLining, Lining::navy);
    // Reading the defaults must not create the file.
    EXPECT_FALSE(QFile::exists(path));
}

struct ReadCase
{
    const char *name;
    QByteArray json;
    // Holds the expectations of the row, since each row looks at different settings.
    std::function<void(const Preferences &)> check;
};

using Rows::PrintTo;

// The fixture is already a test, so the parameter comes from the interface class. TestWithParam
// would bring in a second test base.
class PreferencesRead : public PreferencesFile, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(PreferencesRead, FollowsTheReadRules)
{
    writeFile(GetParam().json);
    const auto prefs = open();
    GetParam().check(*prefs);
}

// A value of the wrong shape counts as absent and gives the default, so "fr" in place of a list,
// or a list with a number in it, shows the nine default languages. A list of strings is taken at
// its word: unknown entries drop out, and if none is left the menu is empty, not the default one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesRead,
    ::testing::Values(
        ReadCase{"translateMenuAllUnknownIsEmpty", R"({"translateMenu": ["xx", "sr", "klingon"]})",
                 [](const Preferences &p) { EXPECT_TRUE(p.translateMenu().shown().empty()); }},
        ReadCase{"translateMenuEmptyStaysEmpty", R"({"translateMenu": []})",
                 [](const Preferences &p) { EXPECT_TRUE(p.translateMenu().shown().empty()); }},
        ReadCase{"translateMenuNormalisedInOrder",
                 R"({"translateMenu": ["ja", "bogus", "en", "pt_PT", "ja"]})",
                 [](const Preferences &p) {
                     // "en" becomes en-US and pt_PT becomes pt-PT, while "bogus" and the second
                     // "ja" drop out. The order of the file stays.
                     EXPECT_EQ(codes(p.translateMenu().shown()), QStringList({"ja", "en-US", "pt-PT"}));
                 }},
        ReadCase{"translateMenuNotAListIsAbsent", R"({"translateMenu": "fr"})",
                 [](const Preferences &p) { EXPECT_EQ(p.translateMenu().shown().size(), 9u); }},
        ReadCase{"translateMenuWithANumberIsAbsent", R"({"translateMenu": ["fr", 3]})",
                 [](const Preferences &p) { EXPECT_EQ(p.translateMenu().shown().size(), 9u); }},
        ReadCase{"rewriteMenuDropsUnknown", R"({"rewriteMenu": ["email", "shout", "concise"]})",
                 [](const Preferences &p) {
                     EXPECT_EQ(names(p.rewriteMenu().shown()), QStringList({"email", "concise"}));
                     // The two styles that are not shown are still known to the menu, so they can
                     // be turned on again.
                     EXPECT_EQ(p.rewriteMenu().all().size(), 4u);
                 }},
        ReadCase{"rewriteMenuAllUnknownIsEmpty", R"({"rewriteMenu": ["Email", "shout"]})",
                 [](const Preferences &p) { EXPECT_TRUE(p.rewriteMenu().shown().empty()); }},
        ReadCase{"unknownLiningIsNavy", R"({"lining": "mauve"})",
                 [](const Preferences &p) {
                     EXPECT_EQ(p.lining(), Lining::navy);
                     // The global follows the value in use, not the unknown word in the file.
                     EXPECT_EQ(currentLining, Lining::navy);
                 }},
        ReadCase{"storedLining", R"({"lining": "racingGreen"})",
                 [](const Preferences &p) {
                     EXPECT_EQ(p.lining(), Lining::racingGreen);
                     EXPECT_EQ(currentLining, Lining::racingGreen);
                 }},
        ReadCase{"actionsOffDropsUnknown", R"({"actionsOff": ["correct", "dance", "translate"]})",
                 [](const Preferences &p) {
                     EXPECT_EQ(p.actionsOff(), (QSet<Preferences::Action>{Preferences::Action::correct,
                                                                          Preferences::Action::translate}));
                 }},
        ReadCase{"actionsOffAllUnknownIsEmpty", R"({"actionsOff": ["dance"]})",
                 [](const Preferences &p) { EXPECT_TRUE(p.actionsOff().isEmpty()); }},
        ReadCase{"turnOffInAsStored", R"({"turnOffIn": ["org.gnome.Terminal", "", "org.gnome.Terminal"]})",
                 [](const Preferences &p) {
                     // This list is not tidied: the empty entry and the repeated one both survive.
                     EXPECT_EQ(p.turnOffIn(), QStringList({"org.gnome.Terminal", "", "org.gnome.Terminal"}));
                 }},
        ReadCase{"flagsAsStored", R"({"paused": true, "welcomeSeen": "YES"})",
                 [](const Preferences &p) {
                     EXPECT_TRUE(p.isPaused());
                     // The text "YES" counts as true, while the list in the next row gives false.
                     EXPECT_TRUE(p.welcomeSeen());
                 }},
        ReadCase{"flagNotABoolIsFalse", R"({"paused": ["yes"]})",
                 [](const Preferences &p) { EXPECT_FALSE(p.isPaused()); }},
        ReadCase{"savedLanguagesNormalised", R"({"primaryLanguage": "pt", "secondaryLanguage": "pt-BR"})",
                 [](const Preferences &p) {
                     EXPECT_EQ(p.primaryLanguage(), lang("pt-BR"));
                     // "pt" is read as pt-BR, the same as the saved secondary. The two languages
                     // in use must differ, so the secondary falls back to en-US, but the saved one
                     // is kept as it was.
                     EXPECT_EQ(p.secondaryLanguage(), lang("en-US"));
                     EXPECT_EQ(p.languages().savedSecondary, lang("pt-BR"));
                 }},
        ReadCase{"unsupportedSavedLanguageIsAbsent", R"({"primaryLanguage": "sr", "secondaryLanguage": 7})",
                 [](const Preferences &p) {
                     EXPECT_EQ(p.primaryLanguage(), lang("de"));
                     // An unsupported code is treated as if nothing had been saved, and the
                     // primary comes from the locales again.
                     EXPECT_EQ(p.languages().savedPrimary, std::nullopt);
                 }}),
    RowName());

TEST_F(PreferencesFile, EqualValueIsWrittenAgainWithoutNotifying)
{
    const auto prefs = open();
    QSignalSpy paused(prefs.get(), &Preferences::isPausedChanged);
    prefs->setIsPaused(false);
    EXPECT_EQ(paused.count(), 0);
    // False was already the value in memory, but the key was not in the file. Setting it writes
    // the key without a signal.
    EXPECT_EQ(stored().value("paused"), QJsonValue(false));
    prefs->setIsPaused(true);
    EXPECT_EQ(paused.count(), 1);
    EXPECT_EQ(stored().value("paused"), QJsonValue(true));

    QSignalSpy menu(prefs.get(), &Preferences::translateMenuChanged);
    prefs->setTranslateMenu(prefs->translateMenu());
    EXPECT_EQ(menu.count(), 0);
    // Setting the unchanged default menu stores its nine codes.
    EXPECT_EQ(stored().value("translateMenu").toVariant().toStringList().size(), 9);
}

TEST_F(PreferencesFile, LiningIsWrittenAndCopiedEvenWhenEqual)
{
    writeFile(R"({"lining": "mauve"})");
    const auto prefs = open();
    EXPECT_EQ(stored().value("lining"), QJsonValue("mauve")) << "the unknown word stays until the next set";
    QSignalSpy spy(prefs.get(), &Preferences::liningChanged);
    // Puts the global out of step on purpose. The next set changes nothing in the preferences, yet
    // must still bring the global back to navy.
    currentLining = Lining::bengal;
    prefs->setLining(Lining::navy);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(stored().value("lining"), QJsonValue("navy"));
    EXPECT_EQ(currentLining, Lining::navy);
    prefs->setLining(Lining::oxblood);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(currentLining, Lining::oxblood);
}

TEST_F(PreferencesFile, ActionsOffAreStoredInCaseOrderAndInPlaceChangesAlwaysNotify)
{
    writeFile(R"({"actionsOff": ["correct", "dance", "translate"]})");
    const auto prefs = open();
    QSignalSpy spy(prefs.get(), &Preferences::actionsOffChanged);
    prefs->setActionOff(Preferences::Action::rewriteAs, false); // was not off: no real change
    EXPECT_EQ(spy.count(), 1);
    // The file had correct before translate. The rewrite drops "dance" and puts the actions in the
    // fixed order of the enum, so the stored list does not depend on the order of a hash set.
    EXPECT_EQ(stored().value("actionsOff").toVariant().toStringList(), QStringList({"translate", "correct"}));
    prefs->setActionsOff({Preferences::Action::rewriteAs, Preferences::Action::translateInto});
    EXPECT_EQ(stored().value("actionsOff").toVariant().toStringList(),
              QStringList({"translateInto", "rewriteAs"}));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(PreferencesFile, LanguageSettersSwapAndAlwaysNotify)
{
    const auto prefs = open(); // de and en-US, nothing saved
    QSignalSpy spy(prefs.get(), &Preferences::languagesChanged);

    // German is the primary here, so making it the secondary moves en-US to the primary place.
    // Both keys are then stored, although only one language was set.
    prefs->setSecondaryLanguage(lang("de"));
    EXPECT_EQ(prefs->primaryLanguage(), lang("en-US"));
    EXPECT_EQ(prefs->secondaryLanguage(), lang("de"));
    EXPECT_EQ(stored().value("primaryLanguage"), QJsonValue("en-US"));
    EXPECT_EQ(stored().value("secondaryLanguage"), QJsonValue("de"));
    EXPECT_EQ(spy.count(), 1);

    prefs->setPrimaryLanguage(lang("en-US"));
    EXPECT_EQ(spy.count(), 2) << "the language setters announce even an unchanged pair";

    // The whole-pair setter stores nothing.
    LanguagePair pair = prefs->languages();
    pair.setPrimary(lang("ja"));
    prefs->setLanguages(pair);
    EXPECT_EQ(spy.count(), 3);
    // The new primary, ja, lives only in memory. The file still has the en-US written by the swap.
    EXPECT_EQ(stored().value("primaryLanguage"), QJsonValue("en-US"));
    prefs->setLanguages(pair);
    // Unlike the single-language setters, the whole-pair setter stays silent when the pair is the
    // same.
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(PreferencesFile, PrimaryAloneLeavesTheSecondaryKeyAlone)
{
    const auto prefs = open();
    prefs->setPrimaryLanguage(lang("fr"));
    EXPECT_EQ(stored().value("primaryLanguage"), QJsonValue("fr"));
    // The secondary in use was worked out and not chosen, so storing it would turn a default into
    // a saved choice.
    EXPECT_FALSE(stored().contains("secondaryLanguage"));
}

TEST_F(PreferencesFile, SurviveARestart)
{
    {
        const auto prefs = open();
        prefs->setPrimaryLanguage(lang("it"));
        prefs->setSecondaryLanguage(lang("ja"));
        MenuArrangement<Language> menu = prefs->translateMenu();
        // A copy, because hiding a language changes the menu's own list while the loop runs.
        const std::vector<Language> shownBefore = menu.shown();
        for (const Language &language : shownBefore)
            menu.setShown(language, false);
        menu.setShown(lang("ko"), true);
        // Newly shown languages go to the end, so the menu reads ko, then fr.
        menu.setShown(lang("fr"), true);
        prefs->setTranslateMenu(menu);
        prefs->setRewriteMenu(MenuArrangement<Rewrite::Style>(
            prefs->rewriteMenu().all(), {Rewrite::Style::email, Rewrite::Style::clearer}));
        prefs->setIsPaused(true);
        prefs->setTurnOffIn({"org.keepassxc.KeePassXC"});
        prefs->setWelcomeSeen(true);
        prefs->setActionOff(Preferences::Action::correct, true);
        prefs->setLining(Lining::cobalt);
    }
    // Without this the global would still be cobalt from the setter above, and the last check
    // would prove nothing.
    currentLining = Lining::navy;
    // Other locales than before, so the languages checked next can only come from the file.
    const auto again = open({{"fr-FR"}, "en"});
    EXPECT_EQ(again->primaryLanguage(), lang("it")) << "a saved language wins over the preferred ones";
    EXPECT_EQ(again->secondaryLanguage(), lang("ja"));
    EXPECT_EQ(codes(again->translateMenu().shown()), QStringList({"ko", "fr"}));
    EXPECT_EQ(names(again->rewriteMenu().shown()), QStringList({"email", "clearer"}));
    EXPECT_TRUE(again->isPaused());
    EXPECT_EQ(again->turnOffIn(), QStringList({"org.keepassxc.KeePassXC"}));
    EXPECT_TRUE(again->welcomeSeen());
    EXPECT_EQ(again->actionsOff(), QSet<Preferences::Action>{Preferences::Action::correct});
    EXPECT_EQ(again->lining(), Lining::cobalt);
    EXPECT_EQ(currentLining, Lining::cobalt);
}

TEST_F(PreferencesFile, EmptyListsSurviveARestartAsEmpty)
{
    {
        const auto prefs = open();
        // Keeps the full list of languages and shows none of them.
        prefs->setTranslateMenu(MenuArrangement<Language>(prefs->translateMenu().all(), {}));
        prefs->setTurnOffIn({});
    }
    const auto again = open();
    EXPECT_TRUE(again->translateMenu().shown().empty()) << "an empty menu is not the default one";
    EXPECT_TRUE(again->turnOffIn().isEmpty());
}

TEST_F(PreferencesFile, HoldMenusListTheShownEntriesInOrder)
{
    writeFile(R"({"translateMenu": ["ja", "fr"], "rewriteMenu": ["clearer"]})");
    const auto prefs = open();
    // The left side offers translations and the right side styles, each in the order of its menu.
    EXPECT_EQ(prefs->menu(TriggerSide::left),
              QList<Rewrite>({Rewrite::translateInto(lang("ja")), Rewrite::translateInto(lang("fr"))}));
    EXPECT_EQ(prefs->menu(TriggerSide::right), QList<Rewrite>({Rewrite::restyle(Rewrite::Style::clearer)}));

    QSignalSpy spy(prefs.get(), &Preferences::rewriteMenuChanged);
    prefs->setRewriteMenu(MenuArrangement<Rewrite::Style>(prefs->rewriteMenu().all(), {}));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(prefs->menu(TriggerSide::right).isEmpty());
    EXPECT_EQ(stored().value("rewriteMenu").toVariant().toStringList(), QStringList());
    // A missing key also converts to an empty string list, so the check above cannot tell it from
    // a stored empty array. This one can.
    EXPECT_TRUE(stored().value("rewriteMenu").isArray());
}

// One kind of damage, kept as raw bytes because the test compares them with the file that was
// moved aside.
struct DamagedCase
{
    const char *name;
    QByteArray contents;
};

class DamagedPreferencesFile : public PreferencesFile, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(DamagedPreferencesFile, GivesDefaultsAndKeepsTheUsersFile)
{
    writeFile(GetParam().contents);
    const auto prefs = open();
    EXPECT_EQ(prefs->lining(), Lining::navy);
    EXPECT_EQ(prefs->translateMenu().shown().size(), 9u);

    // The path is known as soon as the preferences are open, before any setter has written.
    const QString aside = defaults->setAsidePath();
    ASSERT_FALSE(aside.isEmpty());
    prefs->setLining(Lining::black);
    // The write goes to a fresh file at the usual path, and the bytes compared below show that the
    // damaged one was moved and not altered.
    EXPECT_EQ(stored().value("lining"), QJsonValue("black"));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), GetParam().contents);

    // A second damaged file is moved aside next to the first, never over it.
    writeFile(GetParam().contents);
    // The damaged contents have replaced the good file written above, so this open has to move a
    // file aside again and find another name for it.
    const auto again = open();
    EXPECT_NE(defaults->setAsidePath(), aside);
    EXPECT_TRUE(QFile::exists(aside));
}

// The rows cover text that breaks off, valid JSON that is not an object, and bytes that are not
// text. The last passes its length of 10 because it starts with a zero byte, which would otherwise
// end it at once.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedPreferencesFile,
                         ::testing::Values(DamagedCase{"truncated", R"({"lining": "cob)"},
                                           DamagedCase{"notAnObject", R"(["lining", "cobalt"])"},
                                           DamagedCase{"binary", QByteArray("\x00\xff\xfe lining", 10)}),
                         RowName());

TEST_F(PreferencesFile, UnreadablePathIsMovedAsideToo)
{
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(path));
    const auto prefs = open();
    EXPECT_FALSE(defaults->setAsidePath().isEmpty());
    // The folder itself was moved, which frees the path for the file that the next setter writes.
    EXPECT_TRUE(QFileInfo(defaults->setAsidePath()).isDir());
    prefs->setIsPaused(true);
    EXPECT_TRUE(stored().value("paused").toBool());
}

TEST(UserDefaultsLocation, FollowsXdgConfigHome)
{
    QTemporaryDir folder;
    // An unset variable comes back as a null array and an empty one as an empty array, so the
    // restore below can tell them apart.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    // A failed EXPECT lets the test go on, so the variable is restored either way and later tests
    // in the process see the old value.
    EXPECT_EQ(UserDefaults::standardFilePath(), folder.path() + "/app.tovrik.Tovrik/preferences.json");
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
