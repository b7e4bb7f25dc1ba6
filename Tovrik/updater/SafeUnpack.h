#pragma once

#include <QString>

#include <expected>

// Unpacks a release archive (any format libarchive reads: tar with gzip, xz or zstd, zip) into an
// empty folder, refusing anything that could reach outside it or harm the machine: absolute
// paths, ".." components, hard links, symbolic links that leave the folder, devices, FIFOs and
// sockets, entries or totals beyond the limits. A link is judged by where it leads once every
// entry is in place, following the links it passes through, never by its text alone. The sizes
// and the number of entries are checked on the whole archive before anything is written.
// Permissions are reduced to rwx for the owner and r-x for others. On refusal the folder is left
// for the caller to remove.
namespace SafeUnpack {

inline constexpr qint64 maxEntrySize = qint64(512) << 20;
inline constexpr qint64 maxTotalSize = qint64(1) << 30;
inline constexpr int maxEntries = 20000;
// As many links in a row as the kernel follows before it calls it a loop.
inline constexpr int maxLinkHops = 40;

struct Limits
{
    qint64 entrySize = maxEntrySize;
    qint64 totalSize = maxTotalSize;
    int entries = maxEntries;
};

std::expected<void, QString> unpack(const QString &archive, const QString &destination, Limits limits = {});

} // namespace SafeUnpack
