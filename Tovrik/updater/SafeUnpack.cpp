#include "Tovrik/updater/SafeUnpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeUnpack {

namespace {

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;

std::unexpected<QString> refuse(const QString &why)
{
    return std::unexpected(why);
}

// The entry's path as clean components, or none when it is absolute or climbs.
std::optional<QStringList> cleanComponents(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return std::nullopt;
    QStringList parts;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts;
}

// Whether a link at `entry` (components) pointing to `target` stays inside the folder.
bool linkStaysInside(const QStringList &entry, const QString &target)
{
    if (target.isEmpty() || target.startsWith(u'/'))
        return false;
    QStringList resolved = entry.mid(0, entry.size() - 1);
    for (const QString &part : target.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (resolved.isEmpty())
                return false;
            resolved.removeLast();
        } else {
            resolved.append(part);
        }
    }
    return true;
}

// Whether any folder on the way to `parts` is a symbolic link: writing through one could land
// anywhere the link leads, so entries only ever pass through real folders.
bool passesThroughLink(const QString &root, const QStringList &parts)
{
    QString path = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += u'/' + parts[i];
        if (QFileInfo(path).isSymLink())
            return true;
    }
    return false;
}

} // namespace

std::expected<void, QString> unpack(const QString &archivePath, const QString &destination)
{
    Archive reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) !=
        ARCHIVE_OK)
        return refuse(QStringLiteral("the archive cannot be read: %1")
                          .arg(QString::fromUtf8(archive_error_string(reader.get()))));
    if (!QDir().mkpath(destination))
        return refuse(QStringLiteral("cannot make the folder %1").arg(destination));

    qint64 total = 0;
    int entries = 0;
    archive_entry *entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return refuse(QStringLiteral("the archive is damaged: %1")
                              .arg(QString::fromUtf8(archive_error_string(reader.get()))));
        if (++entries > maxEntries)
            return refuse(QStringLiteral("the archive holds too many entries"));

        const QString name =
            QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                 : archive_entry_pathname(entry));
        const auto parts = cleanComponents(name);
        if (!parts)
            return refuse(QStringLiteral("the archive names a path outside its folder: %1").arg(name));
        if (parts->isEmpty())
            continue; // "./" itself
        if (archive_entry_hardlink(entry))
            return refuse(QStringLiteral("the archive holds a hard link: %1").arg(name));
        if (passesThroughLink(destination, *parts))
            return refuse(QStringLiteral("the archive writes through a link: %1").arg(name));

        const QString path = destination + u'/' + parts->join(u'/');
        const QByteArray encoded = QFile::encodeName(path);
        const mode_t type = archive_entry_filetype(entry);
        const mode_t mode = (archive_entry_perm(entry) & 0100) ? 0755 : 0644;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return refuse(QStringLiteral("cannot make the folder for %1").arg(name));

        if (type == AE_IFDIR) {
            if (!QDir().mkpath(path))
                return refuse(QStringLiteral("cannot make the folder %1").arg(name));
        } else if (type == AE_IFLNK) {
            const QString target = QString::fromUtf8(archive_entry_symlink(entry));
            if (!linkStaysInside(*parts, target))
                return refuse(
                    QStringLiteral("the archive holds a link that leaves its folder: %1").arg(name));
            ::unlink(encoded.constData());
            if (::symlink(QFile::encodeName(target).constData(), encoded.constData()) != 0)
                return refuse(QStringLiteral("cannot make the link %1").arg(name));
        } else if (type == AE_IFREG) {
            if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxEntrySize)
                return refuse(QStringLiteral("the archive holds an oversize entry: %1").arg(name));
            // O_NOFOLLOW: an earlier entry may not have left a link where this file goes.
            ::unlink(encoded.constData());
            const int fd =
                ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd < 0)
                return refuse(QStringLiteral("cannot write %1").arg(name));
            qint64 written = 0;
            char buffer[64 * 1024];
            la_ssize_t got = 0;
            bool ok = true;
            while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
                written += got;
                total += got;
                if (written > maxEntrySize || total > maxTotalSize) {
                    ok = false;
                    break;
                }
                for (la_ssize_t done = 0; done < got;) {
                    const ssize_t n = ::write(fd, buffer + done, size_t(got - done));
                    if (n <= 0) {
                        ::close(fd);
                        return refuse(QStringLiteral("cannot write %1").arg(name));
                    }
                    done += n;
                }
            }
            ::close(fd);
            if (!ok)
                return refuse(QStringLiteral("the archive holds an oversize entry: %1").arg(name));
            if (got < 0)
                return refuse(QStringLiteral("the archive is damaged at %1").arg(name));
            ::chmod(encoded.constData(), mode);
        } else {
            return refuse(QStringLiteral("the archive holds a device or another special file: %1").arg(name));
        }
    }
    return {};
}

} // namespace SafeUnpack
