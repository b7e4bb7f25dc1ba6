// Where the program finds its clipboard keeper once installed: in the helper folder of the GNU
// layout beside its own (bin/../libexec/tovrik/); and when the keeper is nowhere, it says so in its
// log as it starts, not only at the quit. (Run from the build folder, as every other test runs it,
// it finds the keeper beside itself.)
#include "MainRoad.h"
#include "RowName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A hard link where the file system allows it (the program is large), else a copy: the program
// must really live in the folder, since it finds itself through /proc/self/exe.
bool place(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).path());
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
}

struct LookupCase
{
    const char *name;
    bool keeperInstalled;
};

using Rows::PrintTo;

class KeeperLookup : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(KeeperLookup, TheProgramFindsItsKeeperInTheInstalledLayoutOrSaysAtStartThatItHasNone)
{
    const LookupCase &c = GetParam();
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString program = prefix.filePath(QStringLiteral("bin/tovrik"));
    const QString keeper = prefix.filePath(QStringLiteral("libexec/tovrik/tovrik-clipboard-keeper"));
    ASSERT_TRUE(place(QStringLiteral(TOVRIK_BINARY_DIR "/Tovrik/tovrik"), program));
    if (c.keeperInstalled)
        ASSERT_TRUE(place(QStringLiteral(TOVRIK_BINARY_DIR "/Tovrik/tovrik-clipboard-keeper"), keeper));

    MainRoad::Options options;
    options.program = program;
    QString error;
    auto road = MainRoad::start(options, &error);
    ASSERT_TRUE(road) << error.toStdString();
    if (!c.keeperInstalled) {
        EXPECT_TRUE(road->waitForLog(QStringLiteral("no clipboard keeper in")))
            << road->programLog().toStdString();
        return;
    }
    ASSERT_TRUE(road->waitForLog(QStringLiteral("the clipboard keeper runs, pid")))
        << road->programLog().toStdString();
    const QRegularExpressionMatch runs =
        QRegularExpression(QStringLiteral("the clipboard keeper runs, pid (\\d+)")).match(road->programLog());
    ASSERT_TRUE(runs.hasMatch());
    EXPECT_EQ(
        QFileInfo(QStringLiteral("/proc/%1/exe").arg(runs.captured(1))).canonicalFilePath().toStdString(),
        QFileInfo(keeper).canonicalFilePath().toStdString());
    EXPECT_FALSE(road->programLog().contains(QStringLiteral("no clipboard keeper in")));
}

INSTANTIATE_TEST_SUITE_P(MainRoad, KeeperLookup,
                         ::testing::Values(LookupCase{"InstalledLayout", true},
                                           LookupCase{"NoKeeper", false}),
                         RowName());

} // namespace
