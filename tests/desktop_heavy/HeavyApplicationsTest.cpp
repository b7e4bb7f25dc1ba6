// The main road in LibreOffice Writer, Firefox ESR and KWrite (scripts/packages-heavy.txt): Writer's
// paragraphs are written in place through accessibility; Firefox's web fields and KWrite's text,
// which offer no accessible edit, are pasted.
#include "RowName.h"
#include "tests/desktop/mainroad/AppRoad.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/XTestKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

using namespace AppRoad;

QString writerText(App &app)
{
    return focusedText(app);
}

// Ceiling for a broken run only: on a loaded machine LibreOffice has taken minutes to show Writer.
constexpr int kOfficeStartMs = 300000;

// The profile every Writer case starts from, prepared once for the run (office_profile.py, run by
// CTest before the first heavy case): a first start is the slow part of starting LibreOffice.
constexpr const char *kPreparedOfficeProfile = TOVRIK_BINARY_DIR "/desktop-heavy/office";

bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isSymLink()) {
            if (!QFile::link(entry.symLinkTarget(), target))
                return false;
        } else if (entry.isDir()) {
            if (!copyFolder(entry.filePath(), target))
                return false;
        } else if (!QFile::copy(entry.filePath(), target)) {
            return false;
        }
    }
    return true;
}

// A copy of the prepared profile for one case (a case's Writer changes its profile); its URL, or
// none when there is no prepared profile.
QString officeProfileFor(const QTemporaryDir &dir)
{
    const QString copy = dir.filePath(QStringLiteral("office"));
    if (!QFileInfo::exists(QString::fromUtf8(kPreparedOfficeProfile) + QStringLiteral("/user")) ||
        !copyFolder(QString::fromUtf8(kPreparedOfficeProfile), copy))
        return {};
    return QStringLiteral("file://") + copy;
}

std::pair<QString, QStringList> writer(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("tovrik-letter.fodt"));
    QFile document(path);
    document.open(QIODevice::WriteOnly);
    document.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>I recieve teh letter</text:p></office:text></office:body></office:document>
)");
    document.close();
    const QString profile = officeProfileFor(dir);
    EXPECT_FALSE(profile.isEmpty()) << "no prepared LibreOffice profile in " << kPreparedOfficeProfile;
    return {QStringLiteral("/usr/bin/soffice"),
            {QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
             QStringLiteral("-env:UserInstallation=") + profile, path}};
}

std::function<std::pair<QString, QStringList>(const QTemporaryDir &)> firefoxOn(const char *field)
{
    return [field](const QTemporaryDir &dir) {
        const QString url =
            QStringLiteral("file://") + writeWebPage(dir) + QLatin1Char('#') + QString::fromUtf8(field);
        const QString profile = dir.filePath(QStringLiteral("firefox"));
        QDir().mkpath(profile);
        return std::pair{QStringLiteral("/usr/bin/firefox-esr"),
                         QStringList{QStringLiteral("--no-remote"), QStringLiteral("--new-instance"),
                                     QStringLiteral("--profile"), profile, url}};
    };
}

// KWrite, KDE's plain editor: its text is KTextEditor's view, a Qt 5 widget of KDE's own.
std::pair<QString, QStringList> kwrite(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("tovrik-letter.txt"));
    QFile document(path);
    document.open(QIODevice::WriteOnly);
    document.write(kMisspelt.toUtf8());
    document.close();
    return {QStringLiteral("/usr/bin/kwrite"), {path}};
}

class HeavyApplication : public ::testing::TestWithParam<Case>
{
};

TEST_P(HeavyApplication, RightDoubleTapCorrects)
{
    runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Applications, HeavyApplication,
                         ::testing::Values(Case{"WriterParagraph", writer, "tovrik-letter", selectAllByKeys,
                                                writerText, "Done", "through accessibility", true,
                                                kOfficeStartMs},
                                           Case{"FirefoxInput", firefoxOn("input"), "tovrik-web", nullptr,
                                                webFieldText, "Done", "pasted in", true},
                                           Case{"FirefoxTextarea", firefoxOn("textarea"), "tovrik-web",
                                                nullptr, webFieldText, "Done", "pasted in", true},
                                           Case{"KWrite", kwrite, "tovrik-letter.txt", selectAllByKeys,
                                                [](App &app) { return focusedText(app); }, "Done",
                                                "the field has no accessible edit", true}),
                         RowName());

} // namespace

// In Writer too a left double tap translates the paragraph in place, and a second one on the
// translation puts the original back from memory, without asking the server again; the user's
// clipboard comes back each time.
TEST(WriterTranslation, LeftDoubleTapTranslatesAndASecondOneRestoresWithoutARequest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), dir.path());
    const auto [program, arguments] = writer(dir);
    QString error;
    auto app =
        App::start(program, arguments, QStringLiteral("tovrik-letter"), &error, environment, kOfficeStartMs);
    ASSERT_TRUE(app) << error.toStdString();
    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();
    XTestKeys keys;
    ASSERT_TRUE(app->activate());
    selectAllByKeys(*app);
    ASSERT_TRUE(waitUntil([&] { return writerText(*app) == kMisspelt; }, 60000))
        << writerText(*app).toStdString();
    setUserClipboard(*road);

    qsizetype mark = road->programLog().size();
    Hands::doubleTap(keys, Hands::leftShift);
    EXPECT_EQ(road->waitForOutcome(mark, 60000).toStdString(), "Done");
    // A busy Writer may drop the insert half of the write; the second try is in place too.
    const QString written = road->programLog().mid(mark);
    EXPECT_TRUE(written.contains(QStringLiteral("through accessibility")) ||
                written.contains(QStringLiteral("written on a second try")))
        << written.toStdString();
    QString translated;
    EXPECT_TRUE(waitUntil(
        [&] { return (translated = writerText(*app)) != kMisspelt && !translated.isEmpty(); }, 20000));
    EXPECT_TRUE(translated.endsWith(kMisspelt)) << translated.toStdString(); // the simple engine's tag
    EXPECT_TRUE(userClipboardIsBack());
    EXPECT_EQ(road->rewriteRequests(), 1);

    selectAllByKeys(*app);
    mark = road->programLog().size();
    Hands::doubleTap(keys, Hands::leftShift);
    EXPECT_EQ(road->waitForOutcome(mark, 60000).toStdString(), "Done")
        << road->programLog().mid(mark).toStdString();
    EXPECT_TRUE(waitUntil([&] { return writerText(*app) == kMisspelt; }, 20000))
        << writerText(*app).toStdString();
    EXPECT_TRUE(road->programLog().mid(mark).contains(QStringLiteral("reverted from memory")));
    EXPECT_TRUE(userClipboardIsBack());
    EXPECT_EQ(road->rewriteRequests(), 1);
}
