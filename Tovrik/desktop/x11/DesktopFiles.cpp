#include "Tovrik/desktop/x11/DesktopFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

struct Entry
{
    QString startupClass;
    bool terminal = false;
};

// The StartupWMClass and whether Categories names TerminalEmulator, from a .desktop file's main
// group.
Entry entryOf(const QString &path)
{
    Entry entry;
    QFile file(path);
    if (file.size() > 256 * 1024 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            if (inMainGroup)
                break;
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("StartupWMClass"))
            entry.startupClass = value;
        else if (key == QLatin1String("Categories"))
            entry.terminal = value.split(';', Qt::SkipEmptyParts).contains(QLatin1String("TerminalEmulator"));
    }
    return entry;
}

} // namespace

QStringList DesktopFiles::applicationDirectories()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QLatin1String("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // Earlier folders take precedence, as in the desktop-entry lookup.
    QStringList folders{home + QLatin1String("/applications")};
    for (const QString &dir : dataDirs.split(':', Qt::SkipEmptyParts))
        folders << dir + QLatin1String("/applications");
    folders.removeDuplicates();
    return folders;
}

void DesktopFiles::refreshIfChanged()
{
    const QStringList folders = applicationDirectories();
    QHash<QString, QDateTime> times;
    for (const QString &folder : folders)
        times.insert(folder, QFileInfo(folder).lastModified());
    if (times == m_folderTimes && !m_folderTimes.isEmpty())
        return;
    m_folderTimes = times;
    m_byStartupClass.clear();
    m_byLowerId.clear();
    m_terminals.clear();
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace('/', '-');
            if (m_byLowerId.contains(id.toLower()))
                continue; // shadowed by an earlier folder
            m_byLowerId.insert(id.toLower(), id);
            const Entry entry = entryOf(path);
            if (!entry.startupClass.isEmpty() && !m_byStartupClass.contains(entry.startupClass))
                m_byStartupClass.insert(entry.startupClass, id);
            if (entry.terminal)
                m_terminals.insert(id);
        }
    }
}

QString DesktopFiles::idFor(const QString &wmClass, const QString &wmInstance)
{
    refreshIfChanged();
    for (const QString &name : {wmClass, wmInstance}) {
        if (!name.isEmpty() && m_byStartupClass.contains(name))
            return m_byStartupClass.value(name);
    }
    for (const QString &name : {wmClass, wmInstance}) {
        if (!name.isEmpty() && m_byLowerId.contains(name.toLower()))
            return m_byLowerId.value(name.toLower());
    }
    return {};
}

bool DesktopFiles::isTerminal(const QString &id)
{
    refreshIfChanged();
    return m_terminals.contains(id);
}
