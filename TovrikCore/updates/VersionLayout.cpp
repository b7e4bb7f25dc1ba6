/*
 * Finds, switches and deletes numbered version folders directly on disk, keeping no state beyond
 * the root path. One name check decides what counts as a version throughout, so apart from staging
 * folders other entries are left alone. Pruning never reads the link, so its caller must name the
 * version in use.
 */
#include "TovrikCore/updates/VersionLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

QString xdgFolder(const char *variable, const char *fallback)
{
    // Relative values are ignored, as the base directory rules ask.
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String(fallback);
    return base + QStringLiteral("/app.tovrik.Tovrik");
}

bool isVersionName(const QString &name)
{
    bool ok = false;
    // Zero, negative numbers and values past 64 bits fail, and so does "current", which converts
    // to 0.
    return !name.isEmpty() && name.toLongLong(&ok) > 0 && ok;
}

} // namespace

VersionLayout VersionLayout::forUser()
{
    return VersionLayout(xdgFolder("XDG_DATA_HOME", "/.local/share"));
}

QString VersionLayout::cacheFolder()
{
    return xdgFolder("XDG_CACHE_HOME", "/.cache");
}

std::optional<VersionLayout::Running> VersionLayout::running(const QString &executable) const
{
    const QString versions = QFileInfo(versionsFolder()).canonicalFilePath();
    const QString path = QFileInfo(executable).canonicalFilePath();
    // Both paths have their links resolved, and are empty when nothing exists there. The added
    // slash keeps a sibling such as "versions-old" from matching.
    if (versions.isEmpty() || path.isEmpty() || !path.startsWith(versions + u'/'))
        return std::nullopt;
    // For versions/2/bin/tovrik this leaves "2/bin/tovrik": the slash is at 1, giving version "2"
    // and executable "bin/tovrik".
    const QString inside = path.mid(versions.size() + 1);
    const qsizetype slash = inside.indexOf(u'/');
    if (slash <= 0)
        return std::nullopt;
    const QString version = inside.left(slash);
    if (!isVersionName(version))
        return std::nullopt;
    return Running{version, inside.mid(slash + 1)};
}

std::optional<QString> VersionLayout::current() const
{
    const QFileInfo link(currentLink());
    if (!link.isSymLink())
        return std::nullopt;
    // Qt returns the target as an absolute path even for a relative link. Whether that folder
    // exists is not checked, so a dangling link still yields its name.
    const QString target = link.symLinkTarget();
    const QString name = QFileInfo(target).fileName();
    if (!isVersionName(name) ||
        QFileInfo(target).absolutePath() != QFileInfo(versionsFolder()).absoluteFilePath())
        return std::nullopt;
    return name;
}

bool VersionLayout::switchCurrent(const QString &version, QString *error) const
{
    if (!isVersionName(version) || !QFileInfo(versionFolder(version)).isDir()) {
        *error = QStringLiteral("version %1 is not installed").arg(version);
        return false;
    }
    // A relative link keeps the installation movable; the new link is made aside and renamed over
    // the old one, which rename(2) does atomically.
    const QByteArray staged = QFile::encodeName(currentLink() + QStringLiteral(".new"));
    ::unlink(staged.constData());
    // symlink fails if the name exists, hence the unlink of any leftover before it. On failure the
    // message is built before the cleanup, which could overwrite errno.
    if (::symlink(QFile::encodeName(version).constData(), staged.constData()) != 0 ||
        ::rename(staged.constData(), QFile::encodeName(currentLink()).constData()) != 0) {
        *error = QStringLiteral("cannot switch to version %1: %2")
                     .arg(version, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(staged.constData());
        return false;
    }
    return true;
}

void VersionLayout::prune(const QString &keep, const QString &previous) const
{
    const QDir versions(versionsFolder());
    // Skipping symbolic links keeps "current" out of the list; Hidden is needed because staging
    // names start with a dot.
    const QStringList names =
        versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        // Names are compared as text, so an empty `previous` protects nothing.
        if (name == keep || name == previous)
            continue;
        if (isVersionName(name) || name.startsWith(QStringLiteral(".staging-")))
            QDir(versions.filePath(name)).removeRecursively();
    }
}

void VersionLayout::removeStaging() const
{
    const QDir versions(versionsFolder());
    for (const QString &name :
         versions.entryList({QStringLiteral(".staging-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
        QDir(versions.filePath(name)).removeRecursively();
}
