// Launch at login over a private XDG_CONFIG_HOME: each status, writing and removing the entry,
// failures, and Exec lines that a real desktop-entry reader (GLib's `gio launch`) runs unchanged.
#include "Tovrik/shell/LoginItem.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Replaces the content of an existing file. Empty permissions leave the mode alone; given ones are
// set on the open file before the content goes in. A failed open or a short write returns false.
bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (permissions)
        file.setPermissions(permissions);
    return file.write(content) == content.size();
}

// A file that cannot be opened reads as empty, so a caller cannot tell a missing file from an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder nobody may write into, the owner included; root is held back by the immutable flag.
class ReadOnlyFolder
{
public:
    // Dropping the write bit stops an ordinary user, but root passes over mode bits, so for root
    // the immutable flag is set too. chattr can fail, for example on a file system without that
    // flag; m_immutable then stays false and holds() reports it.
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    // The order matters: an immutable folder also refuses a change of mode, so the flag goes
    // first. Write access has to come back before the temporary folder around it can be deleted.
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool holds() const { return geteuid() != 0 || m_immutable; }

private:
    QString m_path;
    bool m_immutable = false;
};

class LoginItemTest : public ::testing::Test
{
protected:
    // The program is a real executable file, since a missing one gives a status of its own. The
    // config folder is only named here, not created, so a test starts without an autostart folder
    // unless it makes one.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        program = home.filePath(QStringLiteral("bin/tovrik"));
        QDir().mkpath(home.filePath(QStringLiteral("bin")));
        ASSERT_TRUE(
            writeFile(program, "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        config = home.filePath(QStringLiteral("config"));
    }

    LoginItem::Location location() const { return {program, config}; }
    QString autostart() const { return config + QStringLiteral("/autostart"); }
    QString entry() const { return autostart() + QStringLiteral("/app.tovrik.Tovrik.desktop"); }
    // A failed ASSERT in here ends only this helper; the calling test runs on with the failure
    // recorded.
    void putEntry(const QByteArray &content)
    {
        QDir().mkpath(autostart());
        ASSERT_TRUE(writeFile(entry(), content));
    }

    // Deleted with its content when the fixture goes, so no entry carries over from one test to
    // the next.
    QTemporaryDir home;
    QString program;
    QString config;
};

TEST_F(LoginItemTest, StatusIsReadFromTheAutostartFolder)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> entry; // nothing: no file
        bool programExists;
        LoginItem::Status status;
    };
    // The Exec path is not the fixture's program, yet the status expected is enabled: the status
    // does not depend on the two being the same.
    const QByteArray plain = "[Desktop Entry]\nType=Application\nExec=\"/x/tovrik\"\n";
    const Case cases[] = {
        {"no entry", std::nullopt, true, LoginItem::Status::notRegistered},
        {"our entry", plain, true, LoginItem::Status::enabled},
        {"switched on explicitly", plain + "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true,
         LoginItem::Status::enabled},
        {"hidden by the desktop", plain + "Hidden=true\n", true, LoginItem::Status::requiresApproval},
        {"switched off by GNOME", plain + "X-GNOME-Autostart-enabled=false\n", true,
         LoginItem::Status::requiresApproval},
        {"a key of another group does not count", plain + "[Desktop Action x]\nHidden=true\n", true,
         LoginItem::Status::enabled},
        {"program gone", plain, false, LoginItem::Status::notFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the entry of the case before, without which "no entry" would hold only in first
        // place.
        QDir(autostart()).removeRecursively();
        if (c.entry)
            putEntry(*c.entry);
        // The entry is still there in this case, so a missing program outweighs an entry that
        // would otherwise count as enabled.
        if (!c.programExists)
            QFile::rename(program, program + QStringLiteral(".gone"));
        // Built after the files are in place, because the status is checked straight after
        // construction with no call to read it again.
        LoginItem item(location());
        EXPECT_EQ(item.status(), c.status);
        EXPECT_EQ(item.failure(), std::nullopt);
        if (!c.programExists)
            QFile::rename(program + QStringLiteral(".gone"), program);
    }
}

TEST_F(LoginItemTest, TurningOnWritesTheEntryAndTurningOffRemovesIt)
{
    LoginItem item(location());
    ASSERT_EQ(item.status(), LoginItem::Status::notRegistered);
    // Connected after construction, so only the changes made by the calls below are counted.
    QSignalSpy statusChanges(&item, &LoginItem::statusChanged);

    item.setEnabled(true);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    EXPECT_TRUE(item.isOn());
    EXPECT_EQ(item.failure(), std::nullopt);
    const QByteArray written = readFile(entry());
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("\nType=Application\n"));
    EXPECT_TRUE(written.contains("\nExec=\"" + program.toUtf8() + "\"\n")) << written.toStdString();
    EXPECT_EQ(statusChanges.size(), 1);

    // Written again while already on: nothing changes, nobody is told.
    item.setEnabled(true);
    EXPECT_EQ(statusChanges.size(), 1);

    item.setEnabled(false);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(statusChanges.size(), 2);

    // Turning off what is not there is no failure.
    item.setEnabled(false);
    EXPECT_EQ(item.failure(), std::nullopt);
}

TEST_F(LoginItemTest, TurningOnAnEntryTheDesktopSwitchedOffSwitchesItOnAgain)
{
    putEntry("[Desktop Entry]\nType=Application\nExec=/old/path\nX-GNOME-Autostart-enabled=false\n");
    LoginItem item(location());
    ASSERT_EQ(item.status(), LoginItem::Status::requiresApproval);
    // On covers an entry the desktop has switched off as well, so isOn() is wider than the enabled
    // status.
    EXPECT_TRUE(item.isOn());
    item.setEnabled(true);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    // The old Exec line is gone too: turning on writes the entry anew and does not merely flip the
    // key that switched it off.
    EXPECT_FALSE(readFile(entry()).contains("/old/path"));
}

TEST_F(LoginItemTest, FailuresGiveTheTextTheLogLineAndTheStatusAsItIs)
{
    LogCapture log;
    LoginItem item(location());
    QSignalSpy failureChanges(&item, &LoginItem::failureChanged);

    // A folder in the entry's place.
    QDir().mkpath(entry());
    // A directory now holds the entry's name, so no file can be put there. It does not count as an
    // entry either, and the status stays notRegistered.
    item.setEnabled(true);
    EXPECT_EQ(item.failure(), QStringLiteral("Tovrik couldn't add itself to your startup applications."));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("critical app.tovrik.Tovrik.login-item login item "
                                                         "register failed: ")))
        << log.lines()[0].toStdString();
    EXPECT_EQ(failureChanges.size(), 1);

    // A success clears the failure text.
    QDir(entry()).removeRecursively();
    item.setEnabled(true);
    EXPECT_EQ(item.failure(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    // One change set the text and one cleared it, so the success above notified as well.
    EXPECT_EQ(failureChanges.size(), 2);

    // A folder that cannot be written: the entry stays, and so does the status.
    {
        // The block ends the lock before the fixture deletes its temporary folder. Leaving by the
        // skip below runs the destructor too.
        ReadOnlyFolder readOnly(autostart());
        if (!readOnly.holds())
            GTEST_SKIP() << "no way to make a folder read-only for this user";
        // Deleting a file needs write access to its folder, not to the file, so this fails
        // although the entry itself is writable.
        item.setEnabled(false);
        EXPECT_EQ(item.failure(),
                  QStringLiteral("Tovrik couldn't remove itself from your startup applications."));
        EXPECT_EQ(item.status(), LoginItem::Status::enabled);
        // The first line came from the failed registration and the second from this removal; the
        // success between them logged nothing at this level of capture.
        ASSERT_EQ(log.lines().size(), 2);
        EXPECT_TRUE(log.lines()[1].contains(QStringLiteral("login item unregister failed: ")));

        QFile::remove(entry()); // held back by the folder
        item.setEnabled(true);  // rewriting means replacing the file, which the folder refuses
        EXPECT_EQ(item.failure(), QStringLiteral("Tovrik couldn't add itself to your startup applications."));
        EXPECT_TRUE(log.lines().last().contains(QStringLiteral("login item register failed: ")));
    }
}

TEST_F(LoginItemTest, AProgramThatCannotBeFoundCannotBeAdded)
{
    LogCapture log;
    LoginItem item({home.filePath(QStringLiteral("bin/missing")), config});
    ASSERT_EQ(item.status(), LoginItem::Status::notFound);
    item.setEnabled(true);
    EXPECT_EQ(item.failure(), QStringLiteral("Tovrik couldn't add itself to your startup applications."));
    EXPECT_EQ(item.status(), LoginItem::Status::notFound);
    // The refusal leaves no entry behind that would point at a program that is not there.
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(LoginItemTest, SettingAnEqualStatusNotifiesNobody)
{
    LoginItem item(location());
    QSignalSpy statusChanges(&item, &LoginItem::statusChanged);
    // Nothing has touched the files since construction, so the value read again equals the one
    // held and no signal goes out.
    item.setStatus(item.readStatus());
    EXPECT_EQ(statusChanges.size(), 0);
    item.setStatus(LoginItem::Status::requiresApproval);
    EXPECT_EQ(statusChanges.size(), 1);
}

// Two layers of escaping meet here. Quoting puts a backslash before a quote, dollar sign, backtick
// or backslash, and the file format then doubles each backslash. So a quote becomes two
// backslashes and a quote, and one backslash becomes 2, then 4. A percent sign is doubled, while a
// line break or tab is written as a single backslash and its letter.
TEST(LoginItemExec, QuotesByTheDesktopEntryRules)
{
    const struct
    {
        const char *path;
        // Raw strings, so the backslashes stand exactly as they do in the file; the paths beside
        // them use ordinary C++ escapes.
        const char *exec;
    } cases[] = {
        {"/usr/bin/tovrik", R"("/usr/bin/tovrik")"},
        {"/opt/My Apps/tovrik", R"("/opt/My Apps/tovrik")"},
        {"/a\"b/$HOME/`x`/tovrik", R"("/a\\"b/\\$HOME/\\`x\\`/tovrik")"},
        {"/a\\b/tovrik", R"("/a\\\\b/tovrik")"},
        {"/100%/tovrik", R"("/100%%/tovrik")"},
        {"/line\nbreak/tab\there", R"("/line\nbreak/tab\there")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoginItem::execValue(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

// The entry is run by GLib's own desktop-entry reader: a program in a folder whose name holds
// every character that needs care must start, with no argument added. ("%" is left out here:
// GLib looks for the program before it turns "%%" back into "%", so it refuses such an entry,
// though "%%" is how the format writes a percent sign.)
TEST_F(LoginItemTest, ADesktopRunsTheEntryOfAnOddlyNamedProgram)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    const QString odd =
        home.filePath(QStringLiteral("odd dir 'q' \"dq\" $HOME `tick` back\\slash;&|<>*?#()~\nline\ttab"));
    ASSERT_TRUE(QDir().mkpath(odd));
    // Kept outside the odd folder, so the path can stand in the script's single quotes without
    // escaping.
    const QString marker = home.filePath(QStringLiteral("started"));
    const QString oddProgram = odd + QStringLiteral("/tovrik");
    // The script writes its own path and its number of arguments, joined by a bar. A path mangled
    // on the way or an argument added by the launcher would both show in the marker.
    ASSERT_TRUE(writeFile(oddProgram, "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" + marker.toUtf8() + "'\n",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    LoginItem item({oddProgram, config});
    item.setEnabled(true);
    ASSERT_EQ(item.status(), LoginItem::Status::enabled);

    QProcess launch;
    launch.start(gio, {QStringLiteral("launch"), entry()});
    ASSERT_TRUE(launch.waitForFinished(20000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The launcher may return before the program has written anything, and the shell creates the
    // marker before printf fills it, so existence alone is not enough to wait for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker) && !readFile(marker).isEmpty(); }, 20000));
    EXPECT_EQ(QString::fromUtf8(readFile(marker)), oddProgram + QStringLiteral("|0"));
}

} // namespace
