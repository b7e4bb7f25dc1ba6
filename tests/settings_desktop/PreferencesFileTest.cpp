// The settings window over a preferences file that is not the program's alone: a disk that fills
// up under it, and another program editing the file while the window is open.
#include "DesktopWait.h"
#include "SettingsHost.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>

namespace {

// Lies under the host's own temporary $XDG_CONFIG_HOME, so mounting over it or editing in it
// leaves the user's real preferences alone. It must stay the folder that
// SettingsHost::preferences() reads.
QString preferencesFolder(const SettingsHost &host)
{
    return host.configHome() + "/app.tovrik.Tovrik";
}

// A file that is missing or cannot be opened reads as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches for the option inside the "Lining" group, so an element of the same name elsewhere in
// the window is not pressed. True means that the press was accepted, not that the choice is saved:
// callers poll preferences() for that.
bool chooseLining(SettingsHost &host, const QString &name)
{
    const Element group = host.waitFor("Lining");
    const Element option = group ? ScreenReader::named(group, name, "radio button") : Element();
    return option && option.act();
}

// Looks once and does not wait, so it serves to check both that the notice is there and that it is
// not. It matches the beginning alone, since the reason after the colon varies.
Element unsavedNotice(const SettingsHost &host)
{
    return ScreenReader::find(
        host.window(), [](const Element &e) { return e.name().startsWith("Changes cannot be saved: "); });
}

// A small tmpfs over the preferences folder, unmounted when the test ends.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        // A mount needs an existing folder, and the host may not have made this one yet.
        QDir().mkpath(folder);
        // Mounting takes privileges that an ordinary session lacks. A failure is therefore kept as
        // text for the test to skip with, not reported as a failed test.
        if (::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=64k") == 0)
            m_mounted = true;
        else
            m_problem = QString::fromLocal8Bit(strerror(errno));
    }
    ~SmallDisk()
    {
        // A plain unmount fails while a process still uses the folder, as the host may when an
        // assertion ended the test early. MNT_DETACH then takes the mount out of the tree at once
        // and lets the kernel finish when the last user is gone.
        if (m_mounted && ::umount2(m_folder.constData(), 0) != 0)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString problem() const { return m_problem; }

    // Writes 4096-byte blocks until one does not fit; 64k holds at most 16. Unbuffered matters: a
    // buffered write would report success while the data was still in memory, and the loop would
    // run past the full disk.
    void fill()
    {
        QFile filler(QFile::decodeName(m_folder) + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, '\0');
        while (filler.write(block) == block.size()) {
        }
    }
    // Removing the filler gives its blocks back, so the next save has room again.
    void free() { ASSERT_TRUE(QFile::remove(QFile::decodeName(m_folder) + "/filler")); }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_problem;
};

TEST(PreferencesFile, AFullDiskLeavesTheFileAndTheWindowSaysChangesCannotBeSaved)
{
    QString error;
    auto host = SettingsHost::launch({}, &error);
    ASSERT_TRUE(host) << error.toStdString();
    // Mounted after the launch, which creates the folder's parent, and before the first choice, so
    // that the saves below land on the small disk. Declared after the host, it is also unmounted
    // before the host's temporary folder is removed.
    SmallDisk disk(preferencesFolder(*host));
    if (!disk.mounted()) {
        // Quitting here sets the host's quit flag, so its destructor does not judge the ending of
        // a skipped test.
        host->quit();
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.problem().toStdString();
    }

    ASSERT_TRUE(chooseLining(*host, "Bengal stripe"));
    // This save has to succeed first: it puts a complete file on the small disk, which `before`
    // then holds for the comparison.
    ASSERT_TRUE(waitUntil([&] { return host->preferences().value("lining").toString() == "bengal"; }));
    const QString file = preferencesFolder(*host) + "/preferences.json";
    const QByteArray before = readFile(file);
    EXPECT_FALSE(unsavedNotice(*host));

    disk.fill();
    ASSERT_TRUE(chooseLining(*host, "Cobalt"));
    Element notice;
    // The assignment keeps the notice for the check of its text below; bool() is spelled out
    // because Element converts explicitly.
    EXPECT_TRUE(waitUntil([&] { return bool(notice = unsavedNotice(*host)); }))
        << ScreenReader::names(host->window()).join('\n').toStdString();
    // The system's own words for the reason, in the session's language.
    EXPECT_TRUE(notice.name().endsWith(QString::fromLocal8Bit(strerror(ENOSPC))))
        << notice.name().toStdString();
    // Byte for byte the same: the failed save of "Cobalt" must neither truncate the file nor leave
    // half of the new one in it.
    EXPECT_EQ(readFile(file), before);
    EXPECT_TRUE(ScreenReader::named(host->waitFor("Lining"), "Cobalt").isChecked())
        << "the choice stays in use";
    // The same line at the top of the other tabs.
    ASSERT_EQ(host->command("tab 2"), "ok");
    EXPECT_TRUE(waitUntil([&] { return bool(unsavedNotice(*host)); }));
    EXPECT_FALSE(ScreenReader::named(host->window(), "Tovrik is paused"));
    ASSERT_EQ(host->command("tab 0"), "ok");

    disk.free();
    // A further change is what has to reach the disk now: "black" is in the file, and the notice
    // goes.
    ASSERT_TRUE(chooseLining(*host, "Black"));
    EXPECT_TRUE(waitUntil([&] { return host->preferences().value("lining").toString() == "black"; }));
    EXPECT_TRUE(waitUntil([&] { return !unsavedNotice(*host); }));
    EXPECT_EQ(host->quit(), QString());
}

TEST(PreferencesFile, AnotherProgramsEditShowsInTheWindowAndSurvivesItsNextChange)
{
    QString error;
    auto host = SettingsHost::launch({}, &error);
    ASSERT_TRUE(host) << error.toStdString();
    ASSERT_TRUE(chooseLining(*host, "Cobalt"));
    // The host's own save must be on disk before the file is read and replaced; one that came
    // later would overwrite the edit.
    ASSERT_TRUE(waitUntil([&] { return host->preferences().value("lining").toString() == "cobalt"; }));

    // As a sync tool writes it: a new file renamed over the old one.
    QJsonObject theirs = host->preferences();
    // Two values change: the lining, which the window must take over and later keep, and the
    // pause, which gives it something visible to show and a button to write with.
    theirs.insert("lining", "oxblood");
    theirs.insert("paused", true);
    const QString file = preferencesFolder(*host) + "/preferences.json";
    {
        // The block closes the file, and so writes out its buffer, before the rename. Otherwise
        // the host could read an incomplete file.
        QFile next(file + ".sync");
        ASSERT_TRUE(next.open(QIODevice::WriteOnly));
        next.write(QJsonDocument(theirs).toJson());
    }
    // The rename puts another file at the same path in one step, so the window has to notice a
    // replaced file and not just a changed one.
    ASSERT_EQ(std::rename(QFile::encodeName(file + ".sync").constData(), QFile::encodeName(file).constData()),
              0);

    EXPECT_TRUE(host->waitFor("Tovrik is paused"))
        << ScreenReader::names(host->window()).join('\n').toStdString();
    EXPECT_TRUE(
        waitUntil([&] { return ScreenReader::named(host->waitFor("Lining"), "Oxblood").isChecked(); }));

    Element resume = host->waitFor("Resume Tovrik", "push button");
    ASSERT_TRUE(resume && resume.act());
    EXPECT_TRUE(host->waitGone("Tovrik is paused"));
    // Compared with an explicit false: toBool() would also give false for a missing key or an
    // unreadable file.
    EXPECT_TRUE(waitUntil([&] { return host->preferences().value("paused") == QJsonValue(false); }));
    // Resuming made the window write the file. Had it saved from what it knew before the edit,
    // "cobalt" would be back.
    EXPECT_EQ(host->preferences().value("lining").toString(), "oxblood");
}

} // namespace
