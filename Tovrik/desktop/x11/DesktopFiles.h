#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The installed applications' .desktop files, to name a window's application by its desktop-file
// id. Read from $XDG_DATA_HOME/applications and each $XDG_DATA_DIRS/applications; read again when
// one of those folders changes. Nothing read from a file is ever run or used as a path.
class DesktopFiles
{
public:
    // The desktop-file id (file name without ".desktop"; sub-folders joined with "-") of the
    // window's application: the application id the window gives when a desktop file has that id,
    // else the one whose StartupWMClass is the window's class or instance name, else whose id is
    // one of them (without regard to case); empty when none matches.
    QString idFor(const QString &applicationId, const QString &wmClass, const QString &wmInstance);

    // Whether the desktop file of this id lists the category TerminalEmulator.
    bool isTerminal(const QString &id);

    static QStringList applicationDirectories();

private:
    void refreshIfChanged();

    QHash<QString, QDateTime> m_folderTimes;
    QHash<QString, QString> m_byStartupClass; // StartupWMClass -> id (first found wins)
    QHash<QString, QString> m_byLowerId;      // lower-case id -> id
    QSet<QString> m_terminals;                // ids of terminal emulators
};
