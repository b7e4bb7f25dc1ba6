/*
 * Exercises a folder layout that keeps several program versions side by side, with a link naming
 * the current one. The fixture creates versions 1 to 3 in a temporary home, and the tests ask
 * which version a given executable belongs to, move the link, and delete old folders.
 */
#include "TovrikCore/updates/VersionLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class VersionLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *version : {"1", "2", "3"})
            ASSERT_TRUE(QDir().mkpath(layout.versionFolder(version) + "/bin"));
        // An empty file is enough; it has to exist so that the link made later has a target to
        // resolve to.
        QFile program(layout.versionFolder("2") + "/bin/tovrik");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    }

    // Must stay declared before layout, whose initialiser reads home.path().
    QTemporaryDir home;
    VersionLayout layout{home.path() + "/app.tovrik.Tovrik"};
};

TEST_F(VersionLayoutTest, TellsTheRunningVersionOnlyInsideTheLayout)
{
    const auto running = layout.running(layout.versionFolder("2") + "/bin/tovrik");
    ASSERT_TRUE(running);
    EXPECT_EQ(running->version, "2");
    EXPECT_EQ(running->relativeExecutable, "bin/tovrik");

    EXPECT_FALSE(layout.running("/usr/bin/tovrik"));
    EXPECT_FALSE(layout.running(home.path() + "/build/Tovrik/tovrik"));
    QFile::link(layout.versionFolder("2") + "/bin/tovrik", home.path() + "/tovrik-link");
    EXPECT_TRUE(layout.running(home.path() + "/tovrik-link")) << "a link is resolved to where it leads";
}

TEST_F(VersionLayoutTest, SwitchesCurrentInOneStepAndPrunesAllButTwo)
{
    QString error;
    EXPECT_FALSE(layout.current());
    ASSERT_TRUE(layout.switchCurrent("2", &error)) << error.toStdString();
    EXPECT_EQ(layout.current(), "2");
    EXPECT_EQ(QFileInfo(layout.currentLink()).symLinkTarget(),
              QFileInfo(layout.versionFolder("2")).absoluteFilePath());
    ASSERT_TRUE(layout.switchCurrent("3", &error));
    EXPECT_EQ(layout.current(), "3");
    // Nothing may be left under the .new name beside the link after a switch.
    EXPECT_FALSE(QFileInfo::exists(layout.currentLink() + ".new"));

    EXPECT_FALSE(layout.switchCurrent("9", &error)) << "a version that is not there";
    EXPECT_FALSE(layout.switchCurrent("../etc", &error));
    // Both refused switches left the link where it was.
    EXPECT_EQ(layout.current(), "3");

    QDir().mkpath(layout.versionFolder(".staging-4"));
    // The two named versions stay; version 1 and the staging folder go, and the link still
    // resolves to 3.
    layout.prune("3", "2");
    EXPECT_FALSE(QFileInfo::exists(layout.versionFolder("1")));
    EXPECT_FALSE(QFileInfo::exists(layout.versionFolder(".staging-4")));
    EXPECT_TRUE(QFileInfo(layout.versionFolder("2")).isDir());
    EXPECT_TRUE(QFileInfo(layout.versionFolder("3")).isDir());
    EXPECT_EQ(layout.current(), "3");
}

} // namespace
