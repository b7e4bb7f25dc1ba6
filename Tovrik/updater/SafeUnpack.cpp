#include "Tovrik/updater/SafeUnpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <deque>
#include <fcntl.h>
#include <limits.h>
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

// Whether the text of a link at `entry` (components) pointing to `target` stays inside the folder:
// a first look that refuses the plain cases at once; where it really leads is judged on the disk.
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

std::expected<Archive, QString> openArchive(const QString &path)
{
    Archive reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 64 * 1024) !=
        ARCHIVE_OK)
        return refuse(QStringLiteral("the archive cannot be read: %1")
                          .arg(QString::fromUtf8(archive_error_string(reader.get()))));
    return reader;
}

QString entryName(archive_entry *entry)
{
    const char *utf8 = archive_entry_pathname_utf8(entry);
    return QString::fromUtf8(utf8 ? utf8 : archive_entry_pathname(entry));
}

// A first pass over the headers alone: an archive whose entries, or whose sizes together, are over
// the limits is refused before a single byte of it lands on the disk.
std::expected<void, QString> measure(const QString &path, const Limits &limits)
{
    auto reader = openArchive(path);
    if (!reader)
        return std::unexpected(reader.error());
    qint64 total = 0;
    int entries = 0;
    archive_entry *entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader->get(), &entry);
        if (status == ARCHIVE_EOF)
            return {};
        if (status != ARCHIVE_OK)
            return refuse(QStringLiteral("the archive is damaged: %1")
                              .arg(QString::fromUtf8(archive_error_string(reader->get()))));
        if (++entries > limits.entries)
            return refuse(QStringLiteral("the archive holds too many entries"));
        if (archive_entry_filetype(entry) != AE_IFREG || !archive_entry_size_is_set(entry))
            continue;
        const qint64 size = archive_entry_size(entry);
        if (size > limits.entrySize)
            return refuse(QStringLiteral("the archive holds an oversize entry: %1").arg(entryName(entry)));
        total += size;
        if (total > limits.totalSize)
            return refuse(
                QStringLiteral("the archive unpacks to more than %1 MB").arg(limits.totalSize >> 20));
    }
}

enum class Resolution { inside, leaves, missing, loop };

// Where `parts` (below `root`) leads on the disk, following each link on the way as the kernel
// would, but never above `root`: ".." is taken from the real folder reached so far, so a link to
// "." followed by ".." is seen to leave, however innocent each text looks alone.
Resolution resolveInside(const QString &root, const QStringList &parts)
{
    std::deque<QString> pending(parts.begin(), parts.end());
    QStringList reached; // real folders below root, never a link
    int hops = 0;
    while (!pending.empty()) {
        const QString part = pending.front();
        pending.pop_front();
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (reached.isEmpty())
                return Resolution::leaves;
            reached.removeLast();
            continue;
        }
        const QByteArray path = QFile::encodeName(root + u'/' + (reached + QStringList{part}).join(u'/'));
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            return Resolution::missing;
        if (S_ISLNK(info.st_mode)) {
            if (++hops > maxLinkHops)
                return Resolution::loop;
            char target[PATH_MAX];
            const ssize_t length = ::readlink(path.constData(), target, sizeof target);
            if (length <= 0 || size_t(length) >= sizeof target)
                return Resolution::missing;
            const QString text = QFile::decodeName(QByteArray(target, length));
            if (text.startsWith(u'/'))
                return Resolution::leaves;
            const QStringList steps = text.split(u'/', Qt::SkipEmptyParts);
            pending.insert(pending.begin(), steps.begin(), steps.end());
            continue;
        }
        if (!pending.empty() && !S_ISDIR(info.st_mode))
            return Resolution::missing; // a file in the middle of a path leads nowhere
        reached.append(part);
    }
    return Resolution::inside;
}

} // namespace

std::expected<void, QString> unpack(const QString &archivePath, const QString &destination, Limits limits)
{
    if (auto measured = measure(archivePath, limits); !measured)
        return measured;
    auto opened = openArchive(archivePath);
    if (!opened)
        return std::unexpected(opened.error());
    archive *reader = opened->get();
    if (!QDir().mkpath(destination))
        return refuse(QStringLiteral("cannot make the folder %1").arg(destination));

    qint64 total = 0;
    QList<QStringList> links;
    archive_entry *entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return refuse(QStringLiteral("the archive is damaged: %1")
                              .arg(QString::fromUtf8(archive_error_string(reader))));

        const QString name = entryName(entry);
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
            // Judged by where it leads through the links already in place; and once more at the
            // end, when later entries may have changed what its path passes through.
            const Resolution resolution = resolveInside(destination, *parts);
            if (resolution == Resolution::leaves || resolution == Resolution::loop)
                return refuse(
                    QStringLiteral("the archive holds a link that leaves its folder: %1").arg(name));
            links.append(*parts);
        } else if (type == AE_IFREG) {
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
            // The sizes were checked from the headers; a format whose header may not tell the
            // truth (zip) is held to the same limits while it is written.
            while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
                written += got;
                total += got;
                if (written > limits.entrySize || total > limits.totalSize) {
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
    // Every link must lead to something inside once everything is in place: one that leads nowhere
    // could lead anywhere as soon as something is made where it points.
    for (const QStringList &link : std::as_const(links)) {
        if (resolveInside(destination, link) != Resolution::inside)
            return refuse(
                QStringLiteral("the archive holds a link that leaves its folder or leads nowhere: %1")
                    .arg(link.join(u'/')));
    }
    return {};
}

} // namespace SafeUnpack
