/*
 * Keeps the login-time entry on disk and an in-memory copy of its status in step. setEnabled()
 * writes or deletes the entry file, records the outcome as the failure text, then reads the disk
 * again, so the stored status reflects what is there and not what was asked for. Writing and
 * reading share entryPath() and the executable check, and execValue() prepares the program path
 * for the entry. openLoginItems() is independent of that state: it tries the matching desktop's
 * settings programs in table order and falls back to the folder.
 */
#include "Tovrik/shell/LoginItem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

Q_LOGGING_CATEGORY(lcLoginItem, "app.tovrik.Tovrik.login-item")

namespace {

// The desktops' own startup-applications settings; only the running desktop's are offered.
struct StartupSettings
{
    // Compared without regard to case in openLoginItems().
    const char *desktop; // as named in XDG_CURRENT_DESKTOP
    const char *program;
    QStringList arguments;
};

// Order matters where a desktop has several rows: openLoginItems() stops at the first program that
// starts, so for GNOME gnome-tweaks is tried only after gnome-session-properties.
const QList<StartupSettings> &startupSettings()
{
    // Built once and kept for the program's life, which lets openLoginItems() hold pointers into
    // it.
    static const QList<StartupSettings> all{
        {"KDE", "systemsettings", {QStringLiteral("kcm_autostart")}},
        {"KDE", "kcmshell5", {QStringLiteral("autostart")}},
        {"XFCE", "xfce4-session-settings", {}},
        {"MATE", "mate-session-properties", {}},
        {"X-Cinnamon", "cinnamon-session-properties", {}},
        {"LXQt", "lxqt-config-session", {}},
        {"GNOME", "gnome-session-properties", {}},
        {"GNOME", "gnome-tweaks", {}},
    };
    return all;
}

// One value of the [Desktop Entry] group, with the string escapes undone; empty when absent.
QString entryValue(const QByteArray &content, const QByteArray &key)
{
    // Keys ahead of the first group header are ignored.
    bool inGroup = false;
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            // Each header decides anew, so a key of the same name in a later group is not picked
            // up.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup || line.startsWith('#'))
            continue;
        // Splitting at the first equals sign leaves further ones in the value: "Exec=a=b" gives
        // the key "Exec" and the value "a=b".
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        // The first match wins; a repeated key further down is not looked at.
        return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}

} // namespace

// Needs the QCoreApplication object to exist, since Qt derives the executable's path from it.
LoginItem::Location LoginItem::Location::current()
{
    return {QCoreApplication::applicationFilePath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

LoginItem::LoginItem(QObject *parent) : LoginItem(Location::current(), parent) {}

LoginItem::LoginItem(Location location, QObject *parent) : QObject(parent), m_location(std::move(location))
{
    // Assigned directly, so construction emits no statusChanged.
    m_status = readStatus();
}

// Changes only the cached copy, never the entry on disk. The value is stored before the signal
// goes out, so slots already read the new status.
void LoginItem::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

// Repeating the same failure text emits nothing; nullopt means there is no failure.
void LoginItem::setFailure(const std::optional<QString> &failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

QString LoginItem::entryPath() const
{
    return m_location.configFolder + QStringLiteral("/autostart/") + QLatin1String(entryFileName);
}

// Links are followed, so a link to an executable file passes. A relative path is refused, since it
// would depend on the working directory.
bool LoginItem::executableExists() const
{
    const QFileInfo program(m_location.executable);
    return program.isAbsolute() && program.isFile() && program.isExecutable();
}

LoginItem::Status LoginItem::readStatus() const
{
    // Checked before the entry, so a missing executable gives notFound even while an entry exists.
    if (!executableExists())
        return Status::notFound;
    QFile entry(entryPath());
    // A missing entry, a folder in its place, a dangling link and an unreadable file all count as
    // not registered.
    if (!QFileInfo(entry).isFile() || !entry.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    const QByteArray content = entry.readAll();
    // Only the exact lower-case word counts; an absent key yields an empty string and leaves the
    // entry on.
    const bool hidden = entryValue(content, "Hidden") == QLatin1String("true");
    const bool gnomeOff = entryValue(content, "X-GNOME-Autostart-enabled") == QLatin1String("false");
    // Either switch alone is enough to turn the entry off.
    return hidden || gnomeOff ? Status::requiresApproval : Status::enabled;
}

void LoginItem::setEnabled(bool enabled)
{
    const QString error = enabled ? writeEntry() : removeEntry();
    if (error.isEmpty()) {
        setFailure(std::nullopt);
    } else {
        qCCritical(lcLoginItem, "login item %s failed: %s", enabled ? "register" : "unregister",
                   qUtf8Printable(error));
        //: Launch at login failed to turn on; "startup applications" stands where the Mac says
        //: "login items"
        const QString added = tr("Tovrik couldn't add itself to your startup applications.");
        //: Launch at login failed to turn off; "startup applications" stands where the Mac says
        //: "login items"
        const QString removed = tr("Tovrik couldn't remove itself from your startup applications.");
        setFailure(enabled ? added : removed);
    }
    // Read after failures too, because the entry may still be there or still be missing.
    // failureChanged, if due, is therefore emitted before statusChanged.
    setStatus(readStatus());
}

QString LoginItem::writeEntry() const
{
    // Refuses before touching the disk, so any earlier entry stays as it was.
    if (!executableExists())
        return QStringLiteral("the program's executable %1 cannot be found").arg(m_location.executable);
    const QString folder = QFileInfo(entryPath()).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make the folder %1").arg(folder);
    // QSaveFile writes to a temporary file and replaces the entry only in commit(), so a failure
    // midway leaves the old entry whole.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The whole entry is replaced, so a Hidden=true left by the desktop disappears and
    // readStatus() reports enabled afterwards.
    const QByteArray entry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Tovrik\n"
                             "Comment=Correct, restyle and translate selected text in place\n"
                             "Exec=" +
                             execValue(m_location.executable).toUtf8() +
                             "\n"
                             "Icon=" TOVRIK_APP_ID "\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
    file.write(entry);
    // An error from the write above is remembered by QSaveFile and makes commit() fail, so this
    // one check covers both.
    if (!file.commit())
        return file.errorString();
    return {};
}

QString LoginItem::removeEntry() const
{
    // exists() follows links and is false for a dangling one, hence the separate isSymLink() test
    // that still lets it be removed.
    const QFileInfo entry(entryPath());
    // Nothing of ours to remove: a folder in its place is not our entry either.
    if ((!entry.exists() && !entry.isSymLink()) || entry.isDir())
        return {};
    QFile file(entryPath());
    if (!file.remove())
        return file.errorString();
    return {};
}

// Three passes whose order matters: quoting, percent doubling, then string escaping. For a$b the
// first gives "a\$b" and the last "a\\$b", quotes included; a single backslash in the path ends up
// as four.
QString LoginItem::execValue(const QString &program)
{
    // Quoting rule of an Exec argument: inside double quotes, " ` $ and \ take a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // A literal percent sign is doubled, so it is never read as a field code.
    quoted.replace(u'%', QStringLiteral("%%"));
    // The value is a string first: its own escapes are undone before the quoting is read.
    QString value;
    // Backslashes added by the quoting pass are doubled here as well, and line breaks become two
    // characters so the value stays on one line.
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

bool LoginItem::openLoginItems() const
{
    // The variable may list several names: "ubuntu:GNOME" becomes two, and only the second matches
    // rows of the table.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    QList<const StartupSettings *> candidates;
    for (const StartupSettings &settings : startupSettings())
        if (desktops.contains(QLatin1String(settings.desktop), Qt::CaseInsensitive))
            candidates << &settings;
    for (const StartupSettings *settings : candidates) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(settings->program));
        // True means the program was started; what it does afterwards is not watched.
        if (!program.isEmpty() && QProcess::startDetached(program, settings->arguments))
            return true;
    }
    const QString folder = QFileInfo(entryPath()).absolutePath();
    // The folder may not exist before the first entry is written. The result is not checked, as
    // opening the folder decides the outcome.
    QDir().mkpath(folder);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    qCWarning(lcLoginItem, "no startup settings and no file manager to show %s", qUtf8Printable(folder));
    return false;
}
