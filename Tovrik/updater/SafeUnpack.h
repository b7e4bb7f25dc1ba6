#pragma once

#include <QString>

#include <expected>

// Unpacks a release archive (any format libarchive reads: tar with gzip, xz or zstd, zip) into an
// empty folder, refusing anything that could reach outside it or harm the machine: absolute
// paths, ".." components, hard links, symbolic links that leave the folder, devices, FIFOs and
// sockets, entries or totals beyond the limits. Permissions are reduced to rwx for the owner and
// r-x for others. On refusal the folder is left for the caller to remove.
namespace SafeUnpack {

inline constexpr qint64 maxEntrySize = qint64(512) << 20;
inline constexpr qint64 maxTotalSize = qint64(1) << 30;
inline constexpr int maxEntries = 20000;

std::expected<void, QString> unpack(const QString &archive, const QString &destination);

} // namespace SafeUnpack
