/*
 * Checks how the app's name and version are read from an info dictionary, and where that
 * dictionary comes from. Missing or unusable values fall back to "Tovrik" and "?", and a file
 * named by TOVRIK_INFO takes the place of the built-in dictionary.
 */
#include "TovrikCore/app/AppVersion.h"
#include "RowName.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct VersionCase
{
    const char *name;
    InfoDictionary info;
    QString expectedFullName;
};

using Rows::PrintTo;

class AppVersionFromInfo : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(AppVersionFromInfo, ReadsNameAndVersion)
{
    EXPECT_EQ(AppVersion(GetParam().info).fullName(), GetParam().expectedFullName);
}

// Text is trimmed first, so "1.4.0\n" gives 1.4.0 and a name of spaces counts as missing. Numbers
// are not converted: 42 and 3 give "Tovrik ?".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppVersionFromInfo,
    ::testing::Values(
        VersionCase{"both",
                    {{"CFBundleDisplayName", "Tovrik Beta"}, {"CFBundleShortVersionString", "1.2.3"}},
                    "Tovrik Beta 1.2.3"},
        VersionCase{"neither", {}, "Tovrik ?"},
        VersionCase{"spacesOnlyName",
                    {{"CFBundleDisplayName", "   "}, {"CFBundleShortVersionString", "2.0"}},
                    "Tovrik 2.0"},
        VersionCase{"trailingLineBreak", {{"CFBundleShortVersionString", "1.4.0\n"}}, "Tovrik 1.4.0"},
        VersionCase{
            "numberIsNotText", {{"CFBundleDisplayName", 42}, {"CFBundleShortVersionString", 3}}, "Tovrik ?"}),
    RowName());

TEST(InfoDictionary, OnlyTextValuesCount)
{
    const InfoDictionary info = Info::fromJson(R"({"TovrikServerURL": 5, "TovrikServerToken": ""})");
    EXPECT_FALSE(Info::text(info, "TovrikServerURL"));
    EXPECT_EQ(Info::text(info, "TovrikServerToken"), QString());
    EXPECT_FALSE(Info::text(info, "Absent"));
    // Valid JSON that is not an object gives an empty dictionary, just like text that does not
    // parse.
    EXPECT_TRUE(Info::fromJson("[1,2]").isEmpty());
    EXPECT_TRUE(Info::fromJson("not json").isEmpty());
}

TEST(InfoDictionary, EnvironmentFileReplacesTheBuiltInOne)
{
    const QByteArray path = TOVRIK_BINARY_DIR "/test-info.json";
    QFile file(QString::fromUtf8(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"CFBundleDisplayName": "From File"})");
    // Closing writes out the buffered text before load() opens the file.
    file.close();
    qputenv("TOVRIK_INFO", path);
    EXPECT_EQ(Info::text(Info::load(), "CFBundleDisplayName"), QString("From File"));
    // The variable belongs to the whole process, so it must go before other tests run. The next
    // load() shows that it is looked up on each call.
    qunsetenv("TOVRIK_INFO");
    EXPECT_EQ(Info::text(Info::load(), "CFBundleIdentifier"), QString("app.tovrik.Tovrik"));
}

} // namespace
