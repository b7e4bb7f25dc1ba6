/*
 * Maps between .desktop files, their ids, and the names and icon names shown for them. Folder
 * order carries the precedence throughout: lookups and listings walk the folders from first to
 * last and the first match for an id wins. Parsing happens in one place, mainGroup, which read and
 * installed both use, while find goes from id to path and then through read. Nothing is kept
 * between calls, so each one looks at the disk again.
 */
#include "Tovrik/desktop/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTextStream>

namespace DesktopEntries {

namespace {

// A desktop entry larger than this is no application's.
constexpr qint64 largestEntry = 256 * 1024;
constexpr QLatin1String suffix(".desktop");

} // namespace

QStringList applicationDirectories()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty variable counts as unset, here and for XDG_DATA_DIRS below.
    if (home.isEmpty())
        home = QDir::homePath() + QLatin1String("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders{QDir::cleanPath(home + QLatin1String("/applications"))};
    for (const QString &dir : dataDirs.split(':', Qt::SkipEmptyParts))
        folders << QDir::cleanPath(dir + QLatin1String("/applications"));
    // Works because the paths were cleaned first: "/usr/share/" and "/usr/share" in the list end
    // up as one folder, which keeps its earliest place.
    folders.removeDuplicates();
    return folders;
}

QString idForPath(const QString &path, const QStringList &folders)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!clean.endsWith(suffix))
        return {};
    QString relative = QFileInfo(clean).fileName();
    for (const QString &folder : folders) {
        // The added slash keeps a folder from claiming a sibling that merely starts with the same
        // name, such as "applications-old" beside "applications".
        if (clean.startsWith(folder + '/')) {
            relative = clean.mid(folder.size() + 1);
            break;
        }
    }
    // For example "/usr/share/applications/kde/foo.desktop" under "/usr/share/applications" leaves
    // "kde/foo.desktop", which becomes "kde-foo".
    relative.chop(suffix.size());
    relative.replace('/', '-');
    return relative;
}

std::optional<QHash<QString, QString>> mainGroup(const QString &path)
{
    QFile file(path);
    if (file.size() > largestEntry || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            // Reading ends at the next group header, so a Name or Icon in a later group cannot
            // overwrite the main one.
            if (inMainGroup)
                break;
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Splits at the first "=" only, so "Exec=env A=1 app" keeps the value "env A=1 app". Lines
        // without a key are dropped, and a repeated key keeps its last value.
        if (inMainGroup && equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    if (!sawMainGroup)
        return std::nullopt;
    return keys;
}

namespace {

Entry entryOf(const QHash<QString, QString> &keys, const QString &id, const QString &locale)
{
    // Name[de_CH], then Name[de], then Name.
    const QString byFull = keys.value(QStringLiteral("Name[%1]").arg(locale));
    // The part before the first underscore: "de_CH" gives "de". A locale without one gives itself.
    const QString byLanguage = keys.value(QStringLiteral("Name[%1]").arg(locale.section('_', 0, 0)));
    const QString icon = keys.value(QStringLiteral("Icon"));
    Entry entry;
    entry.id = id;
    entry.name = !byFull.isEmpty()       ? byFull
                 : !byLanguage.isEmpty() ? byLanguage
                                         : keys.value(QStringLiteral("Name"));
    entry.iconName = icon.contains('/') ? QString() : icon;
    return entry;
}

} // namespace

std::optional<Entry> read(const QString &path, const QString &id, const QString &locale)
{
    const auto keys = mainGroup(path);
    if (!keys)
        return std::nullopt;
    return entryOf(*keys, id, locale);
}

QString pathForId(const QString &id, const QStringList &folders)
{
    if (id.isEmpty())
        return {};
    for (const QString &folder : folders) {
        // The id's dashes may stand for sub-folders; the direct file is the usual case.
        const QString direct = folder + '/' + id + suffix;
        if (QFileInfo(direct).isFile())
            return direct;
        // An id cannot be turned back into a path, since "a-b" may be "a-b.desktop" or
        // "a/b.desktop". So the folder is walked and each file's id is compared instead.
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (idForPath(path, {folder}) == id)
                return path;
        }
    }
    return {};
}

std::optional<Entry> find(const QString &id, const QString &locale)
{
    const QString path = pathForId(id);
    if (path.isEmpty())
        return std::nullopt;
    return read(path, id, locale);
}

QList<Entry> installed(const QString &locale, const QStringList &folders)
{
    QList<Entry> entries;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = idForPath(path, {folder});
            if (seen.contains(id))
                continue;
            // Marked before the entry is parsed or filtered, so a hidden or unreadable file in an
            // earlier folder still blocks the same id in later ones.
            seen.insert(id);
            const auto keys = mainGroup(path);
            if (!keys || keys->value(QStringLiteral("Type")) != QLatin1String("Application") ||
                keys->value(QStringLiteral("NoDisplay")) == QLatin1String("true") ||
                keys->value(QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            entries << entryOf(*keys, id, locale);
        }
    }
    return entries;
}

} // namespace DesktopEntries
