/*
 * Builds small gzip'd tar archives from lists of members, unpacks them with SafeUnpack and looks
 * at what is on disk afterwards. Well-formed archives must arrive with their contents, permissions
 * and links; the others must give an error and leave nothing outside the target folder. The
 * archive and the target share one temporary folder, placed so that a path climbing out of the
 * target can still be looked for. Refusals that differ only in their members and limits are rows
 * of one table, while those that need other checks have tests of their own.
 */
#include "Tovrik/updater/SafeUnpack.h"
#include "RowName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

namespace {

// One archive entry. The defaults describe an ordinary readable file, so a row gives just what
// differs. Type and link work together: AE_IFLNK with a link is a symbolic link, AE_IFREG with a
// link is a hard link.
struct Member
{
    const char *name;
    mode_t type = AE_IFREG;
    QByteArray data = "payload";
    const char *link = nullptr; // the target of a symbolic or hard link
    int mode = 0644;
    qint64 declaredSize = -1; // a header size beyond the data written (the rest is zero padding)
};

// Writes a gzip'd tar holding `members` exactly as given, however unsafe.
QString writeArchive(const QString &path, const std::vector<Member> &members)
{
    // libarchive wants its calls in this order: format and filter before the file is opened, each
    // header before its data, and close before free so that the end of the archive gets written.
    archive *writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open_filename(writer, QFile::encodeName(path).constData());
    for (const Member &member : members) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name);
        archive_entry_set_filetype(entry, member.type);
        archive_entry_set_perm(entry, member.mode);
        if (member.type == AE_IFLNK)
            archive_entry_set_symlink(entry, member.link);
        if (member.type == AE_IFREG && member.link)
            archive_entry_set_hardlink(entry, member.link);
        if (member.type == AE_IFCHR)
            archive_entry_set_rdev(entry, 0x0103);
        // Only a plain file has contents. Folders, links and devices are given size 0, whatever
        // the default `data` holds.
        const bool hasData = member.type == AE_IFREG && !member.link;
        // A row can thus claim a large size cheaply: with "x" as data and a declaredSize of
        // 409,600, the header announces 409,600 bytes although one is supplied.
        archive_entry_set_size(entry, !hasData                   ? 0
                                      : member.declaredSize >= 0 ? member.declaredSize
                                                                 : member.data.size());
        archive_write_header(writer, entry);
        if (hasData)
            archive_write_data(writer, member.data.constData(), size_t(member.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return path;
}

// Each test gets a fresh temporary folder, which is removed along with the fixture.
class SafeUnpackTest : public ::testing::Test
{
protected:
    QString archive(const std::vector<Member> &members)
    {
        return writeArchive(dir.filePath("release.tar.gz"), members);
    }
    // Two levels below the temporary folder, so "../escaped" would land in versions/escaped, where
    // a test can find it. The folder is not created here; unpack is given a path that does not
    // exist yet.
    QString target() const { return dir.filePath("versions/.staging-2"); }

    QTemporaryDir dir;
};

// Besides the links, this covers names starting with "./" and files whose folders have no entry of
// their own, as with share/doc.
TEST_F(SafeUnpackTest, UnpacksFilesFoldersAndInsideLinks)
{
    const auto result = SafeUnpack::unpack(archive({{"./bin", AE_IFDIR, {}, nullptr, 0755},
                                                    {"./bin/tovrik", AE_IFREG, "program", nullptr, 04755},
                                                    {"share/doc/README", AE_IFREG, "hello"},
                                                    {"share/doc/latest", AE_IFLNK, {}, "README"},
                                                    {"bin/docs", AE_IFLNK, {}, "../share/doc"},
                                                    // A link through a link that stays inside.
                                                    {"lib", AE_IFLNK, {}, "share"},
                                                    {"bin/manual", AE_IFLNK, {}, "../lib/doc/README"}}),
                                           target());
    ASSERT_TRUE(result) << result.error().toStdString();
    QFile program(target() + "/bin/tovrik");
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), "program");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_FALSE(QFileInfo(program).permissions() & QFile::WriteOther);
    EXPECT_EQ(QFile::permissions(program.fileName()) & QFile::ExeOther, QFile::ExeOther);
    // symLinkTarget() gives an absolute path even for a relative link, hence the absolute path on
    // the other side.
    EXPECT_EQ(QFileInfo(target() + "/share/doc/latest").symLinkTarget(),
              QFileInfo(target() + "/share/doc/README").absoluteFilePath());
    // The canonical path follows every link: bin/manual leads to lib/doc/README, and lib leads to
    // share, which ends at share/doc/README.
    EXPECT_EQ(QFileInfo(target() + "/bin/manual").canonicalFilePath(),
              QFileInfo(target() + "/share/doc/README").canonicalFilePath());
}

// One archive that must be refused. Without limits of its own, a row runs under the defaults of
// SafeUnpack::Limits.
struct RefusedCase
{
    const char *name;
    std::vector<Member> members;
    SafeUnpack::Limits limits{};
};

using Rows::PrintTo;

// Limits small enough for a test to go past them in a few kilobytes.
constexpr SafeUnpack::Limits smallLimits{.entrySize = 400 << 10, .totalSize = 1 << 20, .entries = 100};

// Each member declares exactly the entry limit of 409,600 bytes, which is still allowed. Two make
// 819,200, below the total of 1,048,576; the third brings 1,228,800 and goes over it.
std::vector<Member> totalOverLimit()
{
    std::vector<Member> members;
    for (const char *name : {"one", "two", "three"})
        members.push_back({name, AE_IFREG, "x", nullptr, 0644, smallLimits.entrySize});
    return members;
}

class RefusedArchive : public SafeUnpackTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// An error alone is not enough: the places the rows aim at are checked too, since a file could be
// written before the refusal.
TEST_P(RefusedArchive, IsRefusedAndWritesNothingOutside)
{
    const auto result = SafeUnpack::unpack(archive(GetParam().members), target(), GetParam().limits);
    EXPECT_FALSE(result);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("versions/escaped")));
    EXPECT_FALSE(QFileInfo::exists("/tmp/tovrik-unpack-escape"));
}

// Links must be judged by where they lead once all are in place. In linkThroughALink, "L/.." reads
// like the target folder itself, but L is ".", so following it and then going up ends in versions.
// The next row has the same trap with X arriving after E, so looking at E when it comes cannot
// settle it. In writeThroughALink each name is harmless, but lib/x would be written through the
// link lib.
const RefusedCase kRefusedArchives[] = {
    {"absolutePath", {{"/tmp/tovrik-unpack-escape"}}},
    {"dotDot", {{"../escaped"}}},
    {"dotDotInside", {{"bin/../../escaped"}}},
    {"linkToAbsolute", {{"bin/etc", AE_IFLNK, {}, "/etc"}}},
    {"linkClimbingOut", {{"bin/up", AE_IFLNK, {}, "../../escaped"}}},
    {"writeThroughALink", {{"lib", AE_IFLNK, {}, "bin"}, {"bin", AE_IFDIR}, {"lib/x"}}},
    {"hardLink", {{"a"}, {"b", AE_IFREG, {}, "a"}}},
    {"characterDevice", {{"dev/tty", AE_IFCHR}}},
    {"fifo", {{"pipe", AE_IFIFO}}},
    {"oversizeEntry", {{"huge", AE_IFREG, "x", nullptr, 0644, SafeUnpack::maxEntrySize + 1}}},
    // Each text stays inside on its own; together E leads to the folder above.
    {"linkThroughALink", {{"L", AE_IFLNK, {}, "."}, {"E", AE_IFLNK, {}, "L/.."}}},
    {"linkLedOutByALaterLink", {{"E", AE_IFLNK, {}, "X/.."}, {"X", AE_IFLNK, {}, "."}}},
    {"linkLoop", {{"a", AE_IFLNK, {}, "b"}, {"b", AE_IFLNK, {}, "a"}}},
    {"linkLeadingNowhere", {{"bin/docs", AE_IFLNK, {}, "../share/doc"}}},
    // Every entry under the entry limit, the three together over the total.
    {"totalSize", totalOverLimit(), smallLimits},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedArchive, ::testing::ValuesIn(kRefusedArchives), RowName());

// The first two members fit within the total together, so an unpacker that added up sizes while
// writing would leave them behind. Their absence shows that the sizes are summed beforehand.
TEST_F(SafeUnpackTest, SizesOverTheLimitAreRefusedBeforeAnythingIsWritten)
{
    EXPECT_FALSE(SafeUnpack::unpack(archive(totalOverLimit()), target(), smallLimits));
    EXPECT_FALSE(QFileInfo::exists(target() + "/one"));
    EXPECT_FALSE(QFileInfo::exists(target() + "/two"));
}

TEST_F(SafeUnpackTest, GarbageIsAnErrorNotACrash)
{
    QFile file(dir.filePath("garbage.tar.gz"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first byte is the one a gzip file starts with, but the second does not fit, so the data
    // is no gzip stream.
    file.write(QByteArray(4096, '\x1f'));
    // Closing writes out the buffered bytes before unpack opens the file by name.
    file.close();
    EXPECT_FALSE(SafeUnpack::unpack(file.fileName(), target()));
}

} // namespace
