// The preferences file as it lives on a real desktop: a disk that fills up, and other programs
// (a hand edit, a second copy of the program, a sync tool) writing the same file while the
// program runs.
#include "LogCapture.h"
#include "RowName.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

// A ceiling for a broken run only; the watched file is normally taken in within a fraction of it.
constexpr int seenWithinMs = 15000;

// Handed to the Preferences in open(), so no test here picks up the locales of the machine it runs
// on.
const Preferences::Locales germanUser{{"de-DE", "en-US"}, "en"};

// A missing or unreadable file gives an empty array instead of an error, so a comparison with
// known contents is what fails.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a shell line as a separate program, with the file's path as $1 and the new contents as $2.
void runShell(const QString &line, const QString &path, const QByteArray &contents)
{
    // The contents travel as an argument, not as part of the line, so quotes and newlines in the
    // JSON need no escaping for the shell. They pass through fromUtf8 and must therefore be valid
    // UTF-8.
    QProcess shell;
    // After -c and the line, the first extra argument becomes $0. The "sh" fills that place so
    // that the path arrives as $1 and the contents as $2.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), line, QStringLiteral("sh"), path, QString::fromUtf8(contents)});
    // A failed ASSERT leaves only this helper and the calling test runs on, so callers wait for
    // the effect of the edit with an ASSERT of their own.
    ASSERT_TRUE(shell.waitForFinished(seenWithinMs));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

// Gives each test its own folder and a store opened on a file in it. The tests look at three
// things: the Preferences, the UserDefaults under it and the bytes on disk, so a value that is
// right in memory but was not written still shows.
class SharedFile : public ::testing::Test
{
protected:
    // Makes the folder but not the file, so a test starts without stored preferences and the first
    // setting written creates the file.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir().mkpath(folder.filePath("app.tovrik.Tovrik")));
        path = folder.filePath("app.tovrik.Tovrik/preferences.json");
    }

    // Parses the file afresh on each call, so the result is what is on disk now and not what the
    // store remembers. A missing or damaged file gives an empty object, whose values compare
    // unequal to the expected ones.
    QJsonObject stored() const { return QJsonDocument::fromJson(readFile(path)).object(); }

    // The store is also kept in the fixture, since tests spy on its signals and read its failure
    // text directly. SetUp must have set the path first.
    std::unique_ptr<Preferences> open()
    {
        defaults = std::make_shared<UserDefaults>(path);
        return std::make_unique<Preferences>(defaults, germanUser);
    }

    // Declared before the store so that it is destroyed after it: members go in reverse order, and
    // the folder is deleted once the fixture has let go of the file.
    QTemporaryDir folder;
    QString path;
    std::shared_ptr<UserDefaults> defaults;
};

// Ways a disk runs out of room under the program, and how the room comes back.
struct FullDisk
{
    const char *name;
    // Readies the folder before the store is made; a reason to skip when it cannot be done here.
    std::function<QString(const QString &folder)> prepare;
    // The test calls fill and then free, and TearDown calls cleanUp after that, so cleanUp has to
    // cope with room that has already been given back.
    std::function<void(const QString &folder)> fill;
    std::function<void(const QString &folder)> free;
    std::function<void(const QString &folder)> cleanUp;
};

using Rows::PrintTo;

// Written by fill and read by free and cleanUp. It is a global because the three lambdas share no
// other state.
rlimit savedFileSize;

// Lowers a limit of the whole process, so until it is put back other file writes of the test
// program are refused too. That is why the stretch between fill and free is kept short.
const FullDisk fileSizeLimit{
    "fileSizeLimit",
    [](const QString &) { return QString(); },
    // The kernel refuses every byte past the limit, as a full disk does.
    [](const QString &) {
        // By default this signal ends the process. Ignored, it lets the write return an error,
        // which is what the store has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &savedFileSize);
        rlimit none = savedFileSize;
        // Only the soft limit drops to zero. The hard limit stays, so the process may raise the
        // soft one again without special rights.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    },
    [](const QString &) { setrlimit(RLIMIT_FSIZE, &savedFileSize); },
    [](const QString &) { setrlimit(RLIMIT_FSIZE, &savedFileSize); },
};

// A real file system that runs out of space, mounted over the folder the store writes to. Mounting
// needs rights that an ordinary test run may lack, in which case the row is skipped with the
// system's reason.
const FullDisk smallTmpfs{
    "smallTmpfs",
    [](const QString &folder) {
        // The mount hides whatever the folder held, so it has to come before the store creates its
        // file. Otherwise the file would lie underneath, on the large disk.
        const QByteArray target = QFile::encodeName(folder + "/app.tovrik.Tovrik");
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0)
            return QStringLiteral("cannot mount a tmpfs here (%1)")
                .arg(QString::fromLocal8Bit(strerror(errno)));
        return QString();
    },
    [](const QString &folder) {
        // Unbuffered, so each block reaches the file system at once and the loop sees the refusal.
        // A 64k file system takes at most 16 blocks of 4096 bytes, and the first short or failed
        // write ends the loop.
        QFile filler(folder + "/app.tovrik.Tovrik/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, '\0');
        while (filler.write(block) == block.size()) {
        }
    },
    [](const QString &folder) { ASSERT_TRUE(QFile::remove(folder + "/app.tovrik.Tovrik/filler")); },
    [](const QString &folder) {
        // A plain unmount fails while something still uses the folder. The lazy detach then takes
        // it out of the tree anyway, so that the temporary folder can be deleted.
        const QByteArray target = QFile::encodeName(folder + "/app.tovrik.Tovrik");
        if (::umount2(target.constData(), 0) != 0)
            ::umount2(target.constData(), MNT_DETACH);
    },
};

class FullDiskFile : public SharedFile, public ::testing::WithParamInterface<FullDisk>
{
protected:
    // The Preferences and the store go first, so that neither still uses the folder when cleanUp
    // unmounts it.
    void TearDown() override
    {
        preferences.reset();
        defaults.reset();
        if (prepared)
            GetParam().cleanUp(folder.path());
    }

    std::unique_ptr<Preferences> preferences;
    // Stays false when prepare gave a reason to skip, so TearDown does not undo a mount that was
    // never made.
    bool prepared = false;
};

// Fails two writes in a row, gives the room back, and then makes one more change that has to carry
// the two earlier ones to disk with it.
TEST_P(FullDiskFile, KeepsTheOldFileSaysWhyAndWritesAgainOnceThereIsRoom)
{
    const QString skip = GetParam().prepare(folder.path());
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    prepared = true;
    preferences = open();
    preferences->setLining(Lining::cobalt);
    // Taken as raw bytes while the disk still has room, so the later comparison also catches a
    // rewrite with the same values in another layout.
    const QByteArray before = readFile(path);
    ASSERT_EQ(stored().value("lining"), QJsonValue("cobalt"));

    GetParam().fill(folder.path());
    LogCapture log;
    // Attached once the first write has succeeded, so it counts only changes of the failure text:
    // one when it appears and one when it is cleared.
    QSignalSpy failure(defaults.get(), &UserDefaults::writeFailureChanged);
    preferences->setWelcomeSeen(true); // closing the tour
    preferences->setLining(Lining::black);
    // Room comes back before the checks. On the tmpfs this also removes the filler, which would
    // otherwise show up in the folder listing below.
    GetParam().free(folder.path());

    EXPECT_EQ(readFile(path), before) << "the user's file is left exactly as it was";
    EXPECT_EQ(QDir(folder.filePath("app.tovrik.Tovrik")).entryList(QDir::Files),
              QStringList({"preferences.json"}))
        << "no half-written file is left behind";
    EXPECT_FALSE(defaults->writeFailure().isEmpty());
    EXPECT_EQ(failure.count(), 1) << "one announcement while it keeps failing";
    EXPECT_TRUE(log.joined().contains("could not write the preferences to " + path + " (" +
                                      defaults->writeFailure() + ")"))
        << log.joined().toStdString();
    EXPECT_EQ(preferences->lining(), Lining::black) << "the user's choice stays in use";
    EXPECT_TRUE(preferences->welcomeSeen());

    // With room again, the next change writes everything that was kept.
    preferences->setIsPaused(true);
    // Only paused was set since the room came back, so the other two values can be on disk only if
    // the store kept them through the failed writes.
    EXPECT_EQ(stored().value("lining"), QJsonValue("black"));
    EXPECT_EQ(stored().value("welcomeSeen"), QJsonValue(true));
    EXPECT_EQ(stored().value("paused"), QJsonValue(true));
    EXPECT_TRUE(defaults->writeFailure().isEmpty());
    // The second signal is the text becoming empty again after the successful write.
    EXPECT_EQ(failure.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDiskFile, ::testing::Values(fileSizeLimit, smallTmpfs), RowName());

// How another program puts its version of the file in place.
struct OutsideEdit
{
    const char *name;
    // Run by runShell, so $1 is the preferences file and $2 the new contents.
    const char *shell;
};

class EditedFile : public SharedFile, public ::testing::WithParamInterface<OutsideEdit>
{
};

// Checks both directions: an outside edit reaches the running Preferences, and the program's next
// write does not put its older values back over that edit.
TEST_P(EditedFile, AnEditFromAnotherProgramIsTakenInAndSurvivesTheNextWrite)
{
    const auto prefs = open();
    prefs->setLining(Lining::cobalt);
    prefs->setActionsOff({Preferences::Action::correct});
    // The spies start after the program's own settings, so they count only what the outside edits
    // cause.
    QSignalSpy lining(prefs.get(), &Preferences::liningChanged);
    QSignalSpy turnOffIn(prefs.get(), &Preferences::turnOffInChanged);
    QSignalSpy actionsOff(prefs.get(), &Preferences::actionsOffChanged);

    // Twice, so a watch that followed the first file away would miss the second edit.
    for (const Lining expected : {Lining::oxblood, Lining::bengal}) {
        // Starts from the stored contents, so actionsOff goes back unchanged and must not be
        // announced.
        QJsonObject theirs = stored();
        theirs.insert("lining", expected.rawValue());
        theirs.insert("turnOffIn", QJsonArray({QString("org.example.Editor"), expected.rawValue()}));
        runShell(GetParam().shell, path, QJsonDocument(theirs).toJson());
        // Runs the event loop until the edit is taken in. The second edit is written only after
        // the first has been seen, so the two cannot melt into one announcement.
        ASSERT_TRUE(QTest::qWaitFor([&] { return prefs->lining() == expected; }, seenWithinMs))
            << expected.rawValue().toStdString();
        EXPECT_EQ(currentLining, expected);
        EXPECT_EQ(prefs->turnOffIn(), QStringList({"org.example.Editor", expected.rawValue()}));
    }
    EXPECT_EQ(lining.count(), 2);
    EXPECT_EQ(turnOffIn.count(), 2);
    EXPECT_EQ(actionsOff.count(), 0) << "a key nobody changed is not announced";

    // A write of an unrelated key. If the store wrote out what it held before the edits, cobalt
    // would return here.
    prefs->setIsPaused(true);
    EXPECT_EQ(stored().value("lining"), QJsonValue("bengal"));
    EXPECT_EQ(stored().value("turnOffIn").toVariant().toStringList(),
              QStringList({"org.example.Editor", "bengal"}));
    EXPECT_EQ(stored().value("actionsOff").toVariant().toStringList(), QStringList({"correct"}));
    EXPECT_EQ(stored().value("paused"), QJsonValue(true));
}

// The redirection in the first row rewrites the same file. The mv in the second puts a different
// file under the same name, so a watch tied to the old file hears nothing of later edits.
INSTANTIATE_TEST_SUITE_P(Cases, EditedFile,
                         ::testing::Values(OutsideEdit{"inPlace", R"(printf '%s' "$2" > "$1")"},
                                           OutsideEdit{"renamedOver",
                                                       R"(printf '%s' "$2" > "$1.new" && mv "$1.new" "$1")"}),
                         RowName());

// Mixes own writes with one outside edit that adds, changes and removes keys. Values from outside
// must be read by the same rules as at start, and just the outside keys may be announced.
TEST_F(SharedFile, OutsideValuesFollowTheReadRulesAndOwnWritesDoNotEchoBack)
{
    const auto prefs = open();
    QSignalSpy outside(defaults.get(), &UserDefaults::changedOnDisk);
    prefs->setLining(Lining::tone);
    prefs->setTurnOffIn({"org.gnome.Terminal"});
    // Everything is known but nothing is shown, which is stored as an empty array. That must
    // remain distinct from a missing key.
    prefs->setTranslateMenu(MenuArrangement<Language>(prefs->translateMenu().all(), {}));

    QJsonObject theirs = stored();
    theirs.insert("lining", "mauve");
    theirs.insert("rewriteMenu", QJsonArray({QString("email"), QString("shout")}));
    theirs.remove("turnOffIn");
    theirs.insert("secondaryLanguage", "ja_JP");
    runShell(R"(printf '%s' "$2" > "$1")", path, QJsonDocument(theirs).toJson());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outside.isEmpty(); }, seenWithinMs));
    // The word "mauve" names no lining, so navy is what the Preferences falls back to, replacing
    // the tone set above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs->lining() == Lining::navy; }, seenWithinMs));

    // Only their keys, however the events of the program's own writes fell.
    QStringList announced;
    // The changed keys may arrive spread over several signals, so the lists are joined before
    // comparing. A key announced twice, or one of the program's own such as translateMenu, would
    // make the list differ.
    for (const QList<QVariant> &signal : outside)
        announced += signal.at(0).toStringList();
    announced.sort();
    EXPECT_EQ(announced, QStringList({"lining", "rewriteMenu", "secondaryLanguage", "turnOffIn"}));
    EXPECT_EQ(prefs->secondaryLanguage().code(), "ja") << "normalised as at start";
    EXPECT_EQ(prefs->rewriteMenu().shown(), std::vector<Rewrite::Style>{Rewrite::Style::email});
    EXPECT_TRUE(prefs->turnOffIn().isEmpty()) << "a removed key is absent again";
    EXPECT_TRUE(prefs->translateMenu().shown().empty()) << "an empty list stays an empty list";

    prefs->setWelcomeSeen(true);
    // The fallback to navy exists only in memory. Writing another key must not replace the other
    // program's word with it.
    EXPECT_EQ(stored().value("lining"), QJsonValue("mauve"))
        << "an unknown word stays until the lining is set";
    EXPECT_FALSE(stored().contains("turnOffIn"));
    EXPECT_EQ(stored().value("translateMenu"), QJsonValue(QJsonArray()));
}

// While the file is damaged the store goes on with what it had in memory. Its next write moves the
// damaged file away first and then writes a complete new one.
TEST_F(SharedFile, ADamagedFileFromSomeoneElseIsSetAsideNotWrittenOver)
{
    const auto prefs = open();
    prefs->setLining(Lining::cobalt);
    LogCapture log;
    // Cut off inside a string, so it is not valid JSON and no part of it can be taken as a
    // setting.
    const QByteArray damaged = R"({"lining": "oxbl)";
    runShell(R"(printf '%s' "$2" > "$1")", path, damaged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.joined().contains("could not be read"); }, seenWithinMs));
    EXPECT_EQ(prefs->lining(), Lining::cobalt) << "the settings in use stay";

    // The write is what triggers the setting aside, so the path is checked only after it.
    prefs->setIsPaused(true);
    ASSERT_FALSE(defaults->setAsidePath().isEmpty());
    EXPECT_EQ(readFile(defaults->setAsidePath()), damaged);
    EXPECT_EQ(stored().value("lining"), QJsonValue("cobalt"));
    EXPECT_EQ(stored().value("paused"), QJsonValue(true));
}

// Both stores live in this process and write in turn, each without having been told of the other's
// change. A store that wrote its own memory out whole would drop the other's key.
TEST_F(SharedFile, TwoStoresOnOneFileKeepEachOthersKeys)
{
    const auto prefs = open();
    const auto other = std::make_shared<UserDefaults>(path);
    prefs->setLining(Lining::cobalt);
    ASSERT_TRUE(other->setBool("paused", true));
    prefs->setWelcomeSeen(true);
    EXPECT_EQ(stored().value("lining"), QJsonValue("cobalt"));
    EXPECT_EQ(stored().value("paused"), QJsonValue(true));
    EXPECT_EQ(stored().value("welcomeSeen"), QJsonValue(true));
    // Read before the event loop has run, so the value can only have come in with the write of
    // welcomeSeen just above. The announcement is waited for separately.
    EXPECT_TRUE(defaults->boolForKey("paused")) << "taken in by the write";
    EXPECT_TRUE(QTest::qWaitFor([&] { return prefs->isPaused(); }, seenWithinMs)) << "and announced";
    EXPECT_TRUE(QTest::qWaitFor([&] { return other->boolForKey("welcomeSeen"); }, seenWithinMs));
}

// Two separate processes add 150 keys each to one file. If one read the file, the other wrote, and
// the first then wrote its stale copy, keys would be lost, so all 300 must be there at the end.
TEST_F(SharedFile, TwoProgramsWritingDifferentKeysAtOnceKeepBoth)
{
    constexpr int keysEach = 150;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString prefix : {"first", "second"}) {
        auto writer = std::make_unique<QProcess>();
        writer->start(QStringLiteral(TOVRIK_PREFS_WRITER), {path, prefix, QString::number(keysEach)});
        // Each writer reports ready and then waits for go, so the time it takes to start up does
        // not push their writes apart.
        ASSERT_TRUE(writer->waitForReadyRead(seenWithinMs));
        ASSERT_EQ(writer->readLine().trimmed(), "ready");
        writers.push_back(std::move(writer));
    }
    // Both let go before either is waited for, so their writes overlap.
    for (const auto &writer : writers)
        writer->write("go\n");
    for (const auto &writer : writers)
        ASSERT_TRUE(writer->waitForBytesWritten(seenWithinMs));
    for (const auto &writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }
    const QJsonObject both = stored();
    // Collects the lost keys, named first0 to first149 and second0 to second149, so that a failure
    // lists them together.
    QStringList missing;
    for (const QString prefix : {"first", "second"}) {
        for (int n = 0; n < keysEach; ++n) {
            if (!both.contains(prefix + QString::number(n)))
                missing << prefix + QString::number(n);
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
}

} // namespace
