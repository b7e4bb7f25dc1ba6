#pragma once
// The main road in real applications that tests cannot drive from inside (browsers, an office
// suite): the user's clipboard, and one case shape shared by every such application. Header-only,
// so that the default desktop tests and the heavy ones share it.
#include "Apps.h"
#include "MainRoad.h"
#include "RowName.h"
#include "SampleTexts.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/XTestKeys.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace AppRoad {

using namespace SampleTexts;

inline const QString kPrivateFormat = QStringLiteral("application/x-tovrik-test-private");
// A NUL inside: the bytes must come back whole, not as a C string.
inline const QByteArray kPrivateBytes("\x01\x02private\x00"
                                      "data",
                                      14);
inline const char *const kSecretHint = "x-kde-passwordManagerHint";

// The user's clipboard: a text and a private format, owned by this process (the application the
// user copied from, still running). The program learns of the change on a connection of its own,
// possibly well after this process owns the clipboard: a job started before it did would take the
// notice for its copy. So the wait is for the program to have seen it.
inline void setUserClipboard(MainRoad &road)
{
    const qsizetype mark = road.programLog().size();
    auto *saved = new QMimeData;
    saved->setText(kUserClipboardText);
    saved->setData(kPrivateFormat, kPrivateBytes);
    QGuiApplication::clipboard()->setMimeData(saved);
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->ownsClipboard(); }, 5000));
    EXPECT_TRUE(road.waitForLog(QStringLiteral("the clipboard changed"), mark));
}

// A failure the stand-in server is told to make, and what the chip then says.
struct FaultCase
{
    const char *name;
    const char *fault;            // the server's --fault
    const char *chip;             // what the chip says
    const char *orChip = nullptr; // what it may say instead, where the client cannot tell which
};

// Whether the job's outcome is what the chip of this failure says.
inline ::testing::AssertionResult saysTheFailure(const QString &outcome, const FaultCase &row)
{
    if (outcome == QLatin1String(row.chip) || (row.orChip && outcome == QLatin1String(row.orChip)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the chip says \"" << outcome.toStdString() << "\", not \"" << row.chip << "\""
           << (row.orChip ? std::string(" or \"") + row.orChip + "\"" : std::string());
}

// The connection closed mid-stream. When a busy client reads the last bytes and the closing
// together, Qt takes the closing for the end of a whole reply (as for a body without a length), and
// the stream then only lacks its "done"; otherwise Qt reports the lost connection.
inline const FaultCase kDroppedMidStream{"DroppedMidStream", "drop", "You're offline",
                                         "The model failed, try again"};

using Rows::PrintTo;

// Waits until the clipboard holds the user's text and private format again, with no secret hint.
inline ::testing::AssertionResult userClipboardIsBack(int timeoutMs = 10000)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    QStringList formats;
    const bool back = waitUntil(
        [&] {
            const QMimeData *now = clipboard->mimeData();
            formats = now ? now->formats() : QStringList();
            return now && now->text() == kUserClipboardText && now->data(kPrivateFormat) == kPrivateBytes &&
                   !formats.contains(QLatin1String(kSecretHint));
        },
        timeoutMs);
    if (back)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "clipboard now: " << clipboard->text().toStdString()
                                         << " formats " << formats.join(' ').toStdString();
}

// A page with one field of each web kind; the fragment names the field that is focused with its
// text selected, and the page's title always shows that field's text.
inline QString writeWebPage(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("fields.html"));
    QFile page(path);
    page.open(QIODevice::WriteOnly);
    page.write(R"(<!doctype html><html><head><meta charset="utf-8"><title>tovrik-web</title></head><body>
<input id="input" size="40" value="I recieve teh letter">
<textarea id="textarea" cols="40">I recieve teh letter</textarea>
<div id="editable" contenteditable="true">I recieve teh letter</div>
<script>
const which = location.hash.slice(1);
const field = document.getElementById(which);
const text = () => field.value !== undefined ? field.value : field.textContent;
const report = () => { document.title = 'tovrik-web ' + which + ': ' + text(); };
field.addEventListener('input', report);
window.addEventListener('load', () => {
  field.focus();
  if (field.select) field.select();
  else { const range = document.createRange(); range.selectNodeContents(field);
         const selection = getSelection(); selection.removeAllRanges(); selection.addRange(range); }
  report();
});
</script></body></html>)");
    return path;
}

// One application case: how to start it with the misspelt text selected and focused, how to read
// the text back, and what the ending must be.
struct Case
{
    const char *name;
    // Program and arguments, given a private folder for its profile and files.
    std::function<std::pair<QString, QStringList>(const QTemporaryDir &dir)> launch;
    const char *windowName;                          // a visible window of this name is the application's
    std::function<void(App &app)> select;            // selects the text (none: selected already)
    std::function<QString(App &app)> text;           // the field's text now, as the application says
    const char *outcome;                             // the chip's outcome
    const char *logLine;                             // how the result went back
    bool userClipboardBack;                          // else the result is left on the clipboard
    int startTimeoutMs = App::defaultStartTimeoutMs; // until its window shows, in a broken run
};

// A right double tap in the application: the chip's outcome, the field, the log line and the
// clipboard afterwards (every format of the user's, never a secret hint).
inline void runCase(const Case &c)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Browsers and GTK programs load the accessibility bridge only when asked to.
    environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), dir.path());
    const auto [program, arguments] = c.launch(dir);
    QString error;
    auto app = App::start(program, arguments, QString::fromUtf8(c.windowName), &error, environment,
                          c.startTimeoutMs);
    ASSERT_TRUE(app) << error.toStdString();
    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();
    XTestKeys keys;
    ASSERT_TRUE(app->activate());
    if (c.select)
        c.select(*app);
    ASSERT_TRUE(waitUntil([&] { return c.text(*app) == kMisspelt; }, 60000)) << c.text(*app).toStdString();
    setUserClipboard(*road);

    const qsizetype mark = road->programLog().size();
    Hands::doubleTap(keys, Hands::rightShift);
    EXPECT_EQ(road->waitForOutcome(mark, 60000).toStdString(), c.outcome);
    const QString log = road->programLog().mid(mark);
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logLine))) << log.toStdString();
    if (c.userClipboardBack) {
        EXPECT_TRUE(waitUntil([&] { return c.text(*app) == kCorrected; }, 20000))
            << c.text(*app).toStdString() << "\n"
            << log.toStdString();
        EXPECT_TRUE(userClipboardIsBack(10000));
    } else {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        EXPECT_TRUE(waitUntil([&] { return clipboard->text() == kCorrected; }, 10000))
            << clipboard->text().toStdString();
        EXPECT_FALSE(clipboard->mimeData()->formats().contains(QLatin1String(kSecretHint)));
    }
}

// The text of the focused element of the application behind the window (or only its selected
// text), as the accessibility bus shows it to a separate AT-SPI client, not to the program.
inline QString focusedText(App &app, bool selectedOnly = false)
{
    // A launcher (LibreOffice's `soffice`) may have started the process that owns the window.
    const QString pid =
        xdotool({QStringLiteral("getwindowpid"), QString::number(app.window())}).value_or(QString());
    if (pid.isEmpty())
        return {};
    QStringList arguments{QStringLiteral(TOVRIK_SOURCE_DIR "/tests/desktop/mainroad/focused_text.py"), pid};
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

// Selects the whole text with the user's keys, as typed into the active window (a key sent to the
// window alone may be dropped while the application is busy), until the field shows it selected.
inline void selectAllByKeys(App &app)
{
    const bool selected = waitUntil(
        [&] {
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
            return waitUntil([&] { return !focusedText(app, true).isEmpty(); }, 5000);
        },
        60000);
    EXPECT_TRUE(selected) << "the application shows no selection";
}

// The web page's field text, from the browser window's title.
inline QString webFieldText(App &app)
{
    const QString title = app.title();
    const qsizetype colon = title.indexOf(QStringLiteral(": "));
    if (!title.startsWith(QStringLiteral("tovrik-web ")) || colon < 0)
        return {};
    QString text = title.mid(colon + 2);
    for (const QString &suffix : {QStringLiteral(" - Chromium"), QStringLiteral(" — Mozilla Firefox"),
                                  QStringLiteral(" - Mozilla Firefox")})
        if (text.endsWith(suffix))
            text.chop(suffix.size());
    return text;
}

} // namespace AppRoad
