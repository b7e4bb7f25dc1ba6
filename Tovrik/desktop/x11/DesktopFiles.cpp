/*
 * Builds lookup tables from the .desktop files in the application folders and answers queries from
 * them. Both idFor() and isTerminal() first call refreshIfChanged(), which compares the folders'
 * modification times with the last ones seen and rebuilds all the tables together if they differ.
 * Folder order matters: the first file to claim an id or a StartupWMClass keeps it.
 */
#include "Tovrik/desktop/x11/DesktopFiles.h"

#include "Tovrik/desktop/DesktopEntries.h"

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
    const auto keys = DesktopEntries::mainGroup(path);
    if (!keys)
        return entry;
    entry.startupClass = keys->value(QStringLiteral("StartupWMClass"));
    entry.terminal = keys->value(QStringLiteral("Categories"))
                         .split(';', Qt::SkipEmptyParts)
                         .contains(QLatin1String("TerminalEmulator"));
    return entry;
}

} // namespace

QStringList DesktopFiles::applicationDirectories()
{
    return DesktopEntries::applicationDirectories();
}

void DesktopFiles::refreshIfChanged()
{
    const QStringList folders = applicationDirectories();
    QHash<QString, QDateTime> times;
    for (const QString &folder : folders)
        times.insert(folder, QFileInfo(folder).lastModified());
    // Empty times mean that nothing has been scanned yet, so the first call goes on to scan.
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
            // The path below the folder becomes the id: "tools/edit.desktop" gives "tools-edit".
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace('/', '-');
            // Checked before the file is read, so a shadowed file adds neither its StartupWMClass
            // nor its terminal category.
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

QString DesktopFiles::idFor(const QString &applicationId, const QString &wmClass, const QString &wmInstance)
{
    refreshIfChanged();
    // The case must match exactly here; an id that differs in case falls through to the window's
    // names.
    if (!applicationId.isEmpty() && m_byLowerId.value(applicationId.toLower()) == applicationId)
        return applicationId;
    // Both names are tried as StartupWMClass before either is tried as an id, so an instance name
    // declared there beats a class name that merely equals an id.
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
