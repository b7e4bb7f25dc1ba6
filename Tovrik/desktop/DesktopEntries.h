#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The installed applications' desktop entries ($XDG_DATA_HOME/applications, then each of
// $XDG_DATA_DIRS/applications), read for a name and an icon. Nothing read from an entry is run,
// and its Icon is only ever looked up in the icon theme, never opened as a path.
namespace DesktopEntries {

struct Entry
{
    QString id;       // the file name without ".desktop", sub-folders joined with "-"
    QString name;     // Name in the locale, else Name; empty when the entry has none
    QString iconName; // a theme icon name; empty when the entry has none or names a path
};

// The folders, earlier ones taking precedence.
QStringList applicationDirectories();

// The id a .desktop file has in the folder it lies under; the file's name when it lies under
// none of them. Empty when the path does not end in ".desktop".
QString idForPath(const QString &path, const QStringList &folders = applicationDirectories());

// The keys and values of a file's [Desktop Entry] group, as written; none when the file cannot be
// read, is too large to be an application's, or has no such group.
std::optional<QHash<QString, QString>> mainGroup(const QString &path);

// The entry of the [Desktop Entry] group of a file; none when the file cannot be read or has no
// such group. `locale` as in "de_CH".
std::optional<Entry> read(const QString &path, const QString &id, const QString &locale);

// The file of an id, the first folder that has it winning; empty when none has.
QString pathForId(const QString &id, const QStringList &folders = applicationDirectories());

// The entry for an id; none when no folder has it.
std::optional<Entry> find(const QString &id, const QString &locale);

// The applications a person can pick, in no particular order: one entry per id (an earlier
// folder's file shadows a later one's, even a hidden one), only of Type=Application, and none that
// says NoDisplay=true or Hidden=true.
QList<Entry> installed(const QString &locale, const QStringList &folders = applicationDirectories());

} // namespace DesktopEntries
