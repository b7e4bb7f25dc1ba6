// The main road in LibreOffice Writer and Firefox ESR (scripts/packages-heavy.txt): Writer's
// paragraphs are written in place through accessibility, Firefox's web fields are pasted.
#include "RowName.h"
#include "tests/desktop/mainroad/AppRoad.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/XTestKeys.h"

#include <QProcess>

#include <csignal>

namespace {

using namespace AppRoad;

// The focused paragraph's text (or only its selected text) as the accessibility bus shows it, read
// by a separate AT-SPI client.
QString writerTextOf(App &app, bool selectedOnly)
{
    // `soffice` is a launcher: the window, and the accessible application, belong to its child.
    const QString pid =
        xdotool({QStringLiteral("getwindowpid"), QString::number(app.window())}).value_or(QString());
    if (pid.isEmpty())
        return {};
    QStringList arguments{QStringLiteral(TOVRIK_SOURCE_DIR "/tests/desktop_heavy/focused_text.py"), pid};
    if (selectedOnly)
        arguments << QStringLiteral("selection");
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!probe.waitForFinished(30000)) {
        probe.kill();
        probe.waitForFinished(5000);
        return {};
    }
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

QString writerText(App &app)
{
    return writerTextOf(app, false);
}

// Ceiling for a broken run only: on a loaded machine LibreOffice has taken minutes to show Writer.
constexpr int kOfficeStartMs = 300000;

// What a user past LibreOffice's first start has: no first-start wizard, no tip of the day, no
// document recovery.
constexpr const char *kOfficeSettings =
    R"(<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="FirstStartWizardCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
)";

// A LibreOffice user profile made by a headless first start (which does the slow first-start
// work with no window to wait for), with the settings above; its URL, or none on failure.
QString preparedOfficeProfile(const QTemporaryDir &dir)
{
    const QString url = QStringLiteral("file://") + dir.filePath(QStringLiteral("office"));
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.start(QStringLiteral("/usr/bin/soffice"),
                {QStringLiteral("--headless"), QStringLiteral("--terminate_after_init"),
                 QStringLiteral("--norestore"), QStringLiteral("-env:UserInstallation=") + url});
    if (!first.waitForFinished(kOfficeStartMs)) {
        ::kill(pid_t(first.processId()), SIGKILL);
        first.waitForFinished(5000);
        return {};
    }
    QFile settings(dir.filePath(QStringLiteral("office/user/registrymodifications.xcu")));
    QByteArray content;
    if (settings.open(QIODevice::ReadOnly))
        content = settings.readAll();
    settings.close();
    const QByteArray end = "</oor:items>";
    if (!content.contains(end))
        content = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
</oor:items>
)";
    content.insert(content.lastIndexOf(end), kOfficeSettings);
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        settings.write(content) != content.size())
        return {};
    return url;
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
    const QString profile = preparedOfficeProfile(dir);
    EXPECT_FALSE(profile.isEmpty()) << "LibreOffice's first start did not end";
    return {QStringLiteral("/usr/bin/soffice"),
            {QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
             QStringLiteral("-env:UserInstallation=") + profile, path}};
}

// Selects the whole document with the user's keys, as typed into the active window (a key sent to
// the window alone may be dropped while Writer is busy), until the paragraph shows it selected.
void selectAll(App &app)
{
    const bool selected = waitUntil(
        [&] {
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
            return waitUntil([&] { return !writerTextOf(app, true).isEmpty(); }, 5000);
        },
        60000);
    EXPECT_TRUE(selected) << "Writer shows no selection";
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

class HeavyApplication : public ::testing::TestWithParam<Case>
{
};

TEST_P(HeavyApplication, RightDoubleTapCorrects)
{
    runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Applications, HeavyApplication,
                         ::testing::Values(Case{"WriterParagraph", writer, "tovrik-letter", selectAll,
                                                writerText, "Done", "through accessibility", true,
                                                kOfficeStartMs},
                                           Case{"FirefoxInput", firefoxOn("input"), "tovrik-web", nullptr,
                                                webFieldText, "Done", "pasted in", true},
                                           Case{"FirefoxTextarea", firefoxOn("textarea"), "tovrik-web",
                                                nullptr, webFieldText, "Done", "pasted in", true}),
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
    selectAll(*app);
    ASSERT_TRUE(waitUntil([&] { return writerText(*app) == kMisspelt; }, 60000))
        << writerText(*app).toStdString();
    setUserClipboard(*road);

    qsizetype mark = road->programLog().size();
    Hands::doubleTap(keys, Hands::leftShift);
    EXPECT_EQ(road->waitForOutcome(mark, 60000).toStdString(), "Done");
    EXPECT_TRUE(road->programLog().mid(mark).contains(QStringLiteral("through accessibility")))
        << road->programLog().mid(mark).toStdString();
    QString translated;
    EXPECT_TRUE(waitUntil(
        [&] { return (translated = writerText(*app)) != kMisspelt && !translated.isEmpty(); }, 20000));
    EXPECT_TRUE(translated.endsWith(kMisspelt)) << translated.toStdString(); // the simple engine's tag
    EXPECT_TRUE(userClipboardIsBack());
    EXPECT_EQ(road->rewriteRequests(), 1);

    selectAll(*app);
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
