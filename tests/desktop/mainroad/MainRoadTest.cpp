// The main road end to end: real Shift keys by XTest, the real program binary, the real stand-in
// server (the simple engine: "recieve" and "teh" are among its corrections, a translation or a
// restyle tags the text) and real Qt and GTK target windows.
#include "MainRoad.h"
#include "AppRoad.h"
#include "Apps.h"
#include "ClipboardManagerStandIn.h"
#include "Desk.h"
#include "GatedProxy.h"
#include "RowName.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <optional>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include "tests/support/XProperties.h"

#include <X11/extensions/Xfixes.h>

namespace {

using namespace AppRoad;

const QString kLine = QStringLiteral("line");

// The field's text once it differs from `before` (or `before` when it never does).
QString textAfterChange(TargetWindow &target, const QString &before, const QString &field = kLine)
{
    QString now = before;
    waitUntil([&] { return (now = target.field(field).text) != before; }, 10000);
    return now;
}

struct ToolkitCase
{
    const char *name;
    TargetWindow::Toolkit toolkit;
    const char *field;
    const char *logLine; // how the result went back, as the log says
};

using Rows::PrintTo;

class MainRoadCorrection : public ::testing::TestWithParam<ToolkitCase>
{
};

// A right double tap corrects in place; the chip shows without taking the focus, ends with the check
// mark, the log says how the result went in, and the user's clipboard (a text and a private format)
// is as it was, without a secret hint.
TEST_P(MainRoadCorrection, RightDoubleTapCorrectsInPlaceAndLeavesFocusAndClipboard)
{
    const QString field = QString::fromUtf8(GetParam().field);
    auto desk = Desk::setUp(GetParam().toolkit, kMisspelt, {}, field);
    ASSERT_TRUE(desk);
    setUserClipboard(*desk->road);

    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    EXPECT_EQ(textAfterChange(*desk->target, kMisspelt, field).toStdString(), kCorrected.toStdString());

    const QStringList chips = desk->road->chipLines();
    ASSERT_GE(chips.size(), 2);
    EXPECT_TRUE(chips.first().contains(QStringLiteral("dottedunderline"))) << chips.first().toStdString();
    EXPECT_TRUE(chips.last().endsWith(QStringLiteral("symbol checkmark"))) << chips.last().toStdString();
    EXPECT_TRUE(desk->target->field(field).focused);
    EXPECT_EQ(desk->road->rewriteRequests(), 1);
    EXPECT_TRUE(desk->road->programLog().mid(mark).contains(QString::fromUtf8(GetParam().logLine)))
        << desk->road->programLog().mid(mark).toStdString();

    // The restore may come a little after the write; wait for it rather than for a fixed time.
    EXPECT_TRUE(userClipboardIsBack());
}

INSTANTIATE_TEST_SUITE_P(
    Toolkits, MainRoadCorrection,
    ::testing::Values(
        ToolkitCase{"Qt", TargetWindow::Toolkit::Qt, "line", "through accessibility"},
        ToolkitCase{"Qt5LineEdit", TargetWindow::Toolkit::Qt5, "line", "through accessibility"},
        ToolkitCase{"Qt5TextEdit", TargetWindow::Toolkit::Qt5, "notes", "through accessibility"},
        ToolkitCase{"Gtk", TargetWindow::Toolkit::Gtk, "line", "through accessibility"},
        ToolkitCase{"Gtk4Entry", TargetWindow::Toolkit::Gtk4, "line", "through accessibility"},
        ToolkitCase{"Gtk4TextView", TargetWindow::Toolkit::Gtk4, "notes", "through accessibility"},
        // Qt Quick offers the text but no accessible edit: pasted.
        ToolkitCase{"QuickTextField", TargetWindow::Toolkit::Quick, "line", "pasted in"}),
    RowName());

class MainRoadTranslation : public ::testing::TestWithParam<ToolkitCase>
{
};

// A left double tap translates; a second one on the translation puts the original back from memory,
// without asking the server again.
TEST_P(MainRoadTranslation, LeftDoubleTapTranslatesAndASecondOneRestoresWithoutARequest)
{
    auto desk = Desk::setUp(GetParam().toolkit, kCorrected);
    ASSERT_TRUE(desk);
    qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::leftShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    const QString translated = textAfterChange(*desk->target, kCorrected);
    EXPECT_NE(translated, kCorrected);
    EXPECT_TRUE(translated.endsWith(kCorrected)) << translated.toStdString(); // the simple engine's tag
    EXPECT_EQ(desk->road->rewriteRequests(), 1);

    ASSERT_TRUE(desk->target->select(kLine, 0, int(translated.size())));
    mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::leftShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done")
        << desk->road->programLog().mid(mark).toStdString();
    EXPECT_EQ(textAfterChange(*desk->target, translated).toStdString(), kCorrected.toStdString());
    EXPECT_TRUE(desk->road->programLog().contains(QStringLiteral("reverted from memory")));
    EXPECT_EQ(desk->road->rewriteRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(Toolkits, MainRoadTranslation,
                         ::testing::Values(ToolkitCase{"Qt", TargetWindow::Toolkit::Qt, "line", ""},
                                           ToolkitCase{"Gtk4Entry", TargetWindow::Toolkit::Gtk4, "line", ""},
                                           ToolkitCase{"QuickTextField", TargetWindow::Toolkit::Quick, "line",
                                                       ""}),
                         RowName());

// Holding the right Shift opens the styles menu; "1" picks the first style and restyles in place.
TEST(MainRoad, HoldThenOneRestyles)
{
    auto desk = Desk::setUp(TargetWindow::Toolkit::Qt, kCorrected);
    ASSERT_TRUE(desk);
    const qsizetype mark = desk->road->programLog().size();
    Hands::hold(desk->keys, Hands::rightShift, 0.6);
    // "1" only once the menu is up: a loaded machine may take much longer than usual to show it.
    EXPECT_TRUE(desk->road->waitForLog(QStringLiteral("hold menu shown"), mark));
    Hands::tap(desk->keys, Hands::digitOne);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    const QString restyled = textAfterChange(*desk->target, kCorrected);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\[[a-z]+\\] I receive the letter$")).match(restyled).hasMatch())
        << restyled.toStdString();
    EXPECT_EQ(desk->road->rewriteRequests(), 1);
    EXPECT_TRUE(desk->target->field(kLine).focused);
}

// A gesture where the focus holds no text (a button) shows no chip and starts no job, neither a
// double tap nor a hold; the log says in which application and why.
TEST(MainRoad, GestureWithoutATextFieldStartsNothingAndSaysWhy)
{
    auto desk = Desk::setUp(TargetWindow::Toolkit::Qt, kCorrected);
    ASSERT_TRUE(desk);
    const QString button = QStringLiteral("button");
    ASSERT_TRUE(desk->target->focus(button));
    ASSERT_TRUE(waitUntil([&] { return desk->target->field(button).focused; }));
    const QString why = QStringLiteral("no job in tovrik-qt-target: no text field found, its focused "
                                       "object (push button) holds no text");
    const qsizetype chips = desk->road->chipLines().size();

    qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_TRUE(desk->road->waitForLog(why, mark)) << desk->road->programLog().mid(mark).toStdString();

    mark = desk->road->programLog().size();
    Hands::hold(desk->keys, Hands::rightShift, 0.6);
    EXPECT_TRUE(desk->road->waitForLog(why, mark)) << desk->road->programLog().mid(mark).toStdString();

    // The line is written when the gesture is turned down, before anything else could start.
    EXPECT_FALSE(desk->road->programLog().contains(QStringLiteral("hold menu shown")));
    EXPECT_EQ(desk->road->chipLines().size(), chips);
    EXPECT_EQ(desk->road->rewriteRequests(), 0);
    EXPECT_TRUE(desk->target->field(button).focused);
}

class MainRoadFailure : public ::testing::TestWithParam<FaultCase>
{
};

// A failure ends the job with its text on the chip (and a "failed:" line in the log); the field is
// left alone and keeps the focus.
TEST_P(MainRoadFailure, ShowsItsTextAndLeavesTheField)
{
    MainRoad::Options options;
    options.serverArguments << QStringLiteral("--fault") << QString::fromUtf8(GetParam().fault);
    auto desk = Desk::setUp(TargetWindow::Toolkit::Qt, kMisspelt, options);
    ASSERT_TRUE(desk);
    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_TRUE(saysTheFailure(desk->road->waitForOutcome(mark), GetParam()));
    EXPECT_TRUE(desk->road->chipLines().last().endsWith(QStringLiteral("symbol exclamationmark.circle")));
    EXPECT_TRUE(desk->road->programLog().contains(QStringLiteral("failed:")));
    EXPECT_EQ(desk->target->field(kLine).text.toStdString(), kMisspelt.toStdString());
    EXPECT_TRUE(desk->target->field(kLine).focused);
}

INSTANTIATE_TEST_SUITE_P(Faults, MainRoadFailure,
                         ::testing::Values(FaultCase{"Status500", "status=500", "Something went wrong"},
                                           FaultCase{"RateLimited", "status=429:rate_limited",
                                                     "Too many requests, try again"},
                                           kDroppedMidStream),
                         RowName());

// Two jobs started one right after the other in one field, on two words: both land. The replies
// are held back until both jobs wait for the server, so that the second job is bound before the
// first one writes, however fast the server answers.
TEST(MainRoad, TwoQuickJobsInOneFieldBothLand)
{
    GatedProxy proxy;
    MainRoad::Options options;
    options.programServer = [&](const QUrl &server) { return proxy.front(server); };
    auto desk = Desk::setUp(TargetWindow::Toolkit::Qt, kMisspelt, options);
    ASSERT_TRUE(desk);
    proxy.setOpen(false);
    ASSERT_TRUE(desk->target->select(kLine, 2, 7)); // "recieve"
    Hands::doubleTap(desk->keys, Hands::rightShift);
    ASSERT_TRUE(desk->road->waitForLog(QStringLiteral("chip: "), 0, 10000));
    ASSERT_TRUE(desk->target->select(kLine, 10, 3)); // "teh"
    Hands::doubleTap(desk->keys, Hands::rightShift);
    ASSERT_TRUE(waitUntil([&] { return desk->road->rewriteRequests() == 2; }, 20000));
    proxy.setOpen(true);
    EXPECT_TRUE(waitUntil([&] { return desk->target->field(kLine).text == kCorrected; }, 20000))
        << desk->target->field(kLine).text.toStdString();
    EXPECT_EQ(desk->road->rewriteRequests(), 2);
}

struct TerminalCase
{
    const char *name;
    // The program and its arguments, given the window's title and the shell command to run.
    std::function<std::pair<QString, QStringList>(const QString &title, const QString &command)> launch;
};

class MainRoadTerminal : public ::testing::TestWithParam<TerminalCase>
{
};

// In a terminal running a foreground job, a right double tap sends no key at all: the selection
// comes from the primary selection, the job keeps running, and the result is left on the clipboard
// (nothing is typed into the terminal), with the chip saying so.
TEST_P(MainRoadTerminal, NoKeyReachesTheJobAndTheResultIsLeftOnTheClipboard)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("job.pid"));
    const QString lineFile = dir.filePath(QStringLiteral("job.line"));
    // The job prints the text, reads the line the user is typing and writes it out when Return
    // comes (no variable of its own: a terminal may run the command through a shell first), then
    // becomes `sleep`; its pid stays the job's throughout.
    const QString command =
        QStringLiteral("printf '%s\\n' '%1'; echo $$ > %2; head -n 1 > %3; exec sleep 300")
            .arg(kMisspelt, pidFile, lineFile);
    const QString typed = QStringLiteral("tovrik-line-intact");
    const QString title = QStringLiteral("tovrik-terminal-%1").arg(QString::fromUtf8(GetParam().name));
    // lxterminal keeps its menu bar out of the way with a settings file of its own.
    QDir().mkpath(dir.filePath(QStringLiteral("config/lxterminal")));
    QFile settings(dir.filePath(QStringLiteral("config/lxterminal/lxterminal.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[general]\nhidemenubar=true\nhidescrollbar=true\n");
    settings.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const auto [program, arguments] = GetParam().launch(title, command);
    QString error;
    auto terminal = App::start(program, arguments, title, &error, environment);
    ASSERT_TRUE(terminal) << error.toStdString();
    qint64 job = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile file(pidFile);
            return file.open(QIODevice::ReadOnly) && (job = file.readAll().trimmed().toLongLong()) > 0;
        },
        60000));

    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();
    XTestKeys keys;
    setUserClipboard(*road);
    ASSERT_TRUE(terminal->activate());
    // The user has a line half typed for the job when the tap comes.
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), typed}));
    // A triple click selects the first line, which puts it on the primary selection.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (clipboard->text(QClipboard::Selection).contains(kMisspelt))
                return true;
            terminal->click(40, 8, 3);
            return waitUntil([&] { return clipboard->text(QClipboard::Selection).contains(kMisspelt); },
                             2000);
        },
        30000));

    const qsizetype mark = road->programLog().size();
    Hands::doubleTap(keys, Hands::rightShift);
    EXPECT_EQ(road->waitForOutcome(mark).toStdString(), "Copied");
    const QString log = road->programLog().mid(mark);
    EXPECT_TRUE(log.contains(QStringLiteral("from the primary selection, without a key")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("a terminal is never typed into"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("left on the clipboard"))) << log.toStdString();
    EXPECT_EQ(road->rewriteRequests(), 1);

    // The job was not interrupted, and the terminal still runs.
    EXPECT_TRUE(processAlive(job));
    EXPECT_TRUE(terminal->running());
    // The half-typed line is intact: Return hands it to the job just as the user typed it.
    ASSERT_TRUE(terminal->activate());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QString line;
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile file(lineFile);
            return file.open(QIODevice::ReadOnly) &&
                   (line = QString::fromUtf8(file.readAll()).trimmed()) == typed;
        },
        20000))
        << "the job read: " << line.toStdString();
    EXPECT_TRUE(processAlive(job));
    // The result is on the clipboard as plain text, without a secret hint.
    EXPECT_TRUE(waitUntil([&] { return clipboard->text().contains(kCorrected); }, 10000))
        << clipboard->text().toStdString();
    EXPECT_FALSE(clipboard->mimeData()->formats().contains(QLatin1String(kSecretHint)));
    // What the user selected is still there, untouched.
    EXPECT_TRUE(clipboard->text(QClipboard::Selection).contains(kMisspelt));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, MainRoadTerminal,
    ::testing::Values(
        // xterm reads Ctrl+Shift+C as Ctrl+C: it must get no key.
        TerminalCase{"XTerm",
                     [](const QString &title, const QString &command) {
                         return std::pair{QStringLiteral("xterm"),
                                          QStringList{QStringLiteral("-T"), title,
                                                      QStringLiteral("-geometry"), QStringLiteral("60x6+0+0"),
                                                      QStringLiteral("-e"), QStringLiteral("sh"),
                                                      QStringLiteral("-c"), command}};
                     }},
        // A VTE terminal: told by its accessible role and its desktop entry.
        TerminalCase{"LXTerminal",
                     [](const QString &title, const QString &command) {
                         return std::pair{QStringLiteral("lxterminal"),
                                          QStringList{QStringLiteral("--no-remote"), QStringLiteral("-t"),
                                                      title, QStringLiteral("--geometry=60x6"),
                                                      QStringLiteral("-e"),
                                                      QStringLiteral("sh -c \"%1\"").arg(command)}};
                     }}),
    RowName());

// A right double tap has corrected a Qt field and the user's clipboard (the text and the private
// format) is back, held by the program: what its quit must not lose. Null (with a failure added)
// when the job did not get there.
std::unique_ptr<Desk> deskAfterAJob(const MainRoad::Options &options = {})
{
    auto desk = Desk::setUp(TargetWindow::Toolkit::Qt, kMisspelt, options);
    if (!desk)
        return nullptr;
    setUserClipboard(*desk->road);
    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    if (const ::testing::AssertionResult back = userClipboardIsBack(); !back) {
        ADD_FAILURE() << "the user's clipboard did not come back after the job: " << back.message();
        return nullptr;
    }
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard()); // the program holds the restored copy
    return desk;
}

// The quit never waits on a clipboard manager: the keeper takes the clipboard over and deals with
// the manager. A ceiling well below the 20 s a manager's answer may take, far above a quit's usual
// figure on a loaded machine.
constexpr int kPromptQuitMs = 15000;

// The keeper the program's quit started, from its log; 0 when none.
qint64 keeperPid(const QString &log)
{
    const QRegularExpressionMatch keeper =
        QRegularExpression(QStringLiteral("goes to the keeper, pid (\\d+)")).match(log);
    return keeper.hasMatch() ? keeper.captured(1).toLongLong() : 0;
}

// Quitting the program after a job, while a real clipboard manager runs: the quit is prompt and the
// user's clipboard (the text and the private format) is still there afterwards.
TEST(MainRoad, QuittingHandsTheUsersClipboardToTheClipboardManager)
{
    QString error;
    auto manager = App::start(QStringLiteral("xfce4-clipman"), {}, QString(), &error);
    ASSERT_TRUE(manager) << error.toStdString();
    ASSERT_TRUE(waitUntil([] { return clipboardManagerRuns(); }, 60000));
    auto desk = deskAfterAJob();
    ASSERT_TRUE(desk);

    // xfce4-clipman answers no request to save (it keeps what it saw copied): the keeper waits for
    // it, the quit does not.
    EXPECT_TRUE(desk->road->stopProgram(kPromptQuitMs)) << "the quit waited on the clipboard manager";
    const QString log = desk->road->programLog();
    EXPECT_GT(keeperPid(log), 0) << log.toStdString();
    EXPECT_TRUE(userClipboardIsBack(20000));
}

// A clipboard manager asked to save the clipboard after the program quit after a job, and what then
// holds the user's clipboard (every format): the manager, or the keeper when the manager refuses
// or never answers. The program's own quit is prompt either way.
struct ManagerCase
{
    const char *name;
    int readDelayMs;            // how long the manager waits before it reads the clipboard
    bool saves;                 // else it refuses at once
    bool managerHoldsClipboard; // else the keeper does
};

class QuittingWithAClipboardManager : public ::testing::TestWithParam<ManagerCase>
{
};

TEST_P(QuittingWithAClipboardManager, TheUsersClipboardOutlivesTheProgram)
{
    const ManagerCase &c = GetParam();
    ClipboardManagerStandIn manager(std::chrono::milliseconds(c.readDelayMs), c.saves);
    ASSERT_TRUE(manager.running()) << manager.failure().toStdString();
    auto desk = deskAfterAJob();
    ASSERT_TRUE(desk);

    EXPECT_TRUE(desk->road->stopProgram(kPromptQuitMs)) << "the quit waited on the clipboard manager";
    const QString log = desk->road->programLog();
    const qint64 keeper = keeperPid(log);
    ASSERT_GT(keeper, 0) << log.toStdString();
    // The keeper asks once, and nobody again as windows close.
    EXPECT_TRUE(waitUntil([&] { return manager.saveRequests() >= 1; }, 20000))
        << "the manager was never asked";
    if (c.managerHoldsClipboard) {
        // Once the manager holds the contents the keeper has nothing left to do.
        EXPECT_TRUE(waitUntil([&] { return !processAlive(keeper); }, 30000)) << "the keeper stayed";
        EXPECT_TRUE(manager.saved().contains(kPrivateFormat)) << manager.saved().join(' ').toStdString();
        EXPECT_TRUE(manager.saved().contains(QStringLiteral("UTF8_STRING")))
            << manager.saved().join(' ').toStdString();
    }
    EXPECT_TRUE(userClipboardIsBack(20000));
    if (!c.managerHoldsClipboard) {
        EXPECT_TRUE(processAlive(keeper)) << "the keeper left the clipboard the manager did not save";
        EXPECT_TRUE(manager.saved().isEmpty()) << manager.saved().join(' ').toStdString();
    }
    EXPECT_TRUE(manager.failure().isEmpty()) << manager.failure().toStdString();
    EXPECT_EQ(manager.saveRequests(), 1);
}

const ManagerCase kManagers[] = {
    // On a starved desktop the manager reads the clipboard only seconds after it was asked,
    // later than the few seconds a toolkit's own hand-over waits: the keeper serves its reads.
    {"SlowManagerSaves", 7000, true, true},
    {"ManagerRefuses", 0, false, false},
    // A manager that never gets round to it (as xfce4-clipman never answers): the program is
    // gone long before, and the keeper holds the clipboard.
    {"ManagerNeverAnswers", 3600 * 1000, true, false},
};

INSTANTIATE_TEST_SUITE_P(MainRoad, QuittingWithAClipboardManager, ::testing::ValuesIn(kManagers), RowName());

// The clipboard's owners as the X server announces them, and a copy of this test's own made with
// a chosen time stamp.
class ClipboardOwners
{
public:
    ClipboardOwners() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display || !XFixesQueryExtension(m_display, &m_event, &m_error))
            return;
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XFixesSelectSelectionInput(m_display, DefaultRootWindow(m_display), m_clipboard,
                                   XFixesSetSelectionOwnerNotifyMask);
        XSync(m_display, False);
    }
    ~ClipboardOwners()
    {
        if (m_display)
            XCloseDisplay(m_display); // the window, and its hold on the clipboard, go with it
    }
    bool ok() const { return m_display && m_clipboard != 0; }

    // The time the clipboard's present owner took it, from the announcements seen so far.
    std::optional<unsigned long> lastChange()
    {
        std::optional<unsigned long> time;
        const Window owner = XGetSelectionOwner(m_display, m_clipboard);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != m_event + XFixesSelectionNotify)
                continue;
            const auto &notify = reinterpret_cast<const XFixesSelectionNotifyEvent &>(event);
            if (notify.owner == owner)
                time = notify.selection_timestamp;
        }
        return time;
    }
    // Takes the clipboard for this test's window with `time`; true when the server gave it.
    bool takeAt(unsigned long time)
    {
        XSetSelectionOwner(m_display, m_clipboard, m_window, time);
        return XGetSelectionOwner(m_display, m_clipboard) == m_window;
    }

private:
    Display *m_display;
    int m_event = 0;
    int m_error = 0;
    Atom m_clipboard = 0;
    Window m_window = 0;
};

// Without a clipboard manager the quit leaves the clipboard to the program's keeper, which holds it
// until someone copies something else.
TEST(MainRoad, QuittingWithoutAClipboardManagerLeavesTheClipboardToTheKeeper)
{
    ASSERT_FALSE(clipboardManagerRuns());
    // Watching from before the job: the keeper may take the user's clipboard over as soon as the
    // job is done.
    ClipboardOwners owners;
    ASSERT_TRUE(owners.ok());
    auto desk = deskAfterAJob();
    ASSERT_TRUE(desk);

    EXPECT_TRUE(desk->road->stopProgram());
    const QString log = desk->road->programLog();
    const qint64 keeper = keeperPid(log);
    ASSERT_GT(keeper, 0) << log.toStdString();
    EXPECT_TRUE(userClipboardIsBack(20000));
    // A newer copy ends the keeper, also one stamped with the very time the keeper took the
    // clipboard, as a program copies that has seen no input since: the hardest to notice.
    const std::optional<unsigned long> keeperTime = owners.lastChange();
    ASSERT_TRUE(keeperTime) << "the keeper's taking of the clipboard was never announced";
    ASSERT_TRUE(owners.takeAt(*keeperTime)) << "the newer copy did not take the clipboard";
    EXPECT_TRUE(waitUntil([&] { return !processAlive(keeper); }, 20000));
    if (processAlive(keeper))
        ::kill(pid_t(keeper), SIGKILL);
}

// The program as `cmake --install` lays it out (in a temporary folder, through DESTDIR) finds its
// own keeper where it was installed: the user's clipboard outlives the installed program too.
TEST(MainRoad, TheInstalledProgramLeavesTheClipboardToItsInstalledKeeper)
{
    ASSERT_FALSE(clipboardManagerRuns());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), root.path());
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(TOVRIK_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(TOVRIK_BINARY_DIR), QStringLiteral("--prefix"),
                   QStringLiteral("/usr")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    MainRoad::Options options;
    options.program = root.filePath(QStringLiteral("usr/bin/tovrik"));
    auto desk = deskAfterAJob(options);
    ASSERT_TRUE(desk);
    EXPECT_TRUE(desk->road->stopProgram());
    const QString log = desk->road->programLog();
    const qint64 keeper = keeperPid(log);
    ASSERT_GT(keeper, 0) << log.toStdString();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(keeper)).canonicalFilePath(),
              QFileInfo(root.filePath(QStringLiteral("usr/libexec/tovrik/tovrik-clipboard-keeper")))
                  .canonicalFilePath());
    EXPECT_TRUE(userClipboardIsBack(20000));
}

// The process that holds the clipboard, by the _NET_WM_PID of its owner window; 0 when none tells.
qint64 clipboardOwnerPid()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    qint64 pid = 0;
    if (owner != None) {
        const QList<unsigned long> pids = XProperties::items(display, owner, "_NET_WM_PID", XA_CARDINAL);
        if (pids.size() == 1)
            pid = qint64(pids.first());
    }
    XCloseDisplay(display);
    return pid;
}

// Every format the clipboard offers now, with its bytes.
std::map<QString, QByteArray> clipboardFormats()
{
    std::map<QString, QByteArray> formats;
    if (const QMimeData *data = QGuiApplication::clipboard()->mimeData())
        for (const QString &format : data->formats())
            formats[format] = data->data(format);
    return formats;
}

// A program that is killed (as the out-of-memory killer or a crash ends it) after a job leaves the
// user's clipboard behind, every format of it: the user's copy came back from a process that
// outlives the program, not from the program. The application the user copied from no longer holds
// it (the job's copy took it), so nothing else could serve it.
TEST(MainRoad, KillingTheProgramAfterAJobKeepsTheUsersClipboard)
{
    auto desk = deskAfterAJob();
    ASSERT_TRUE(desk);
    const QRegularExpressionMatch runs =
        QRegularExpression(QStringLiteral("the clipboard keeper runs, pid (\\d+)"))
            .match(desk->road->programLog());
    ASSERT_TRUE(runs.hasMatch()) << desk->road->programLog().toStdString();
    const qint64 keeper = runs.captured(1).toLongLong();
    // Shortly after the job, away from its timed steps, the keeper takes the user's clipboard over.
    EXPECT_TRUE(waitUntil([&] { return clipboardOwnerPid() == keeper; }, 20000))
        << "the clipboard's owner is pid " << clipboardOwnerPid();
    const std::map<QString, QByteArray> before = clipboardFormats();
    ASSERT_TRUE(before.count(kPrivateFormat)) << "the user's clipboard was not whole before the kill";

    desk->road->killProgram();
    ASSERT_FALSE(desk->road->programRunning());
    EXPECT_TRUE(userClipboardIsBack(20000));
    const std::map<QString, QByteArray> after = clipboardFormats();
    for (const auto &[format, bytes] : before) {
        const auto kept = after.find(format);
        EXPECT_TRUE(kept != after.end() && kept->second == bytes)
            << "lost or changed: " << format.toStdString();
    }
    // The keeper holds the clipboard until someone copies something else; then it is of no more use.
    EXPECT_TRUE(processAlive(keeper));
    ClipboardOwners newer;
    ASSERT_TRUE(newer.ok());
    ASSERT_TRUE(newer.takeAt(CurrentTime)) << "the newer copy did not take the clipboard";
    EXPECT_TRUE(waitUntil([&] { return !processAlive(keeper); }, 20000)) << "the keeper stayed";
    if (processAlive(keeper))
        ::kill(pid_t(keeper), SIGKILL);
}

// Chromium as a real window with its accessibility on: web fields are pasted over the selection
// and the user's clipboard comes back.
std::function<std::pair<QString, QStringList>(const QTemporaryDir &)> chromiumOn(const char *field)
{
    return [field](const QTemporaryDir &dir) {
        const QString url =
            QStringLiteral("file://") + writeWebPage(dir) + QLatin1Char('#') + QString::fromUtf8(field);
        return std::pair{
            QStringLiteral("/usr/bin/chromium"),
            QStringList{QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                        QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-gpu"),
                        QStringLiteral("--password-store=basic"),
                        QStringLiteral("--force-renderer-accessibility"),
                        QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("chromium")),
                        QStringLiteral("--new-window"), url}};
    };
}

// Chromium's address bar, holding the misspelt text typed by the user (Ctrl+L, then the keys).
std::pair<QString, QStringList> chromiumPage(const QTemporaryDir &dir)
{
    return {QStringLiteral("/usr/bin/chromium"),
            QStringList{QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                        QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-gpu"),
                        QStringLiteral("--password-store=basic"),
                        QStringLiteral("--force-renderer-accessibility"),
                        QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("chromium")),
                        QStringLiteral("--new-window"),
                        QStringLiteral("data:text/html,<title>tovrik-page</title><p>page</p>")}};
}

void typeIntoAddressBar(App &app)
{
    ASSERT_TRUE(waitUntil(
        [&] {
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+l")});
            return waitUntil([&] { return !focusedText(app, true).isEmpty(); }, 5000);
        },
        60000))
        << "the address bar shows no selection";
    ASSERT_TRUE(
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), kMisspelt}));
    selectAllByKeys(app);
}

// GNOME's text editor, a GTK 4 source view.
std::pair<QString, QStringList> gnomeTextEditor(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("tovrik-letter.txt"));
    QFile document(path);
    document.open(QIODevice::WriteOnly);
    document.write(kMisspelt.toUtf8());
    document.close();
    return {QStringLiteral("/usr/bin/gnome-text-editor"), {QStringLiteral("--standalone"), path}};
}

class MainRoadApplication : public ::testing::TestWithParam<Case>
{
};

TEST_P(MainRoadApplication, RightDoubleTapCorrects)
{
    runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Chromium, MainRoadApplication,
                         ::testing::Values(Case{"Input", chromiumOn("input"), "tovrik-web", nullptr,
                                                webFieldText, "Done", "pasted in", true},
                                           Case{"Textarea", chromiumOn("textarea"), "tovrik-web", nullptr,
                                                webFieldText, "Done", "pasted in", true},
                                           Case{"ContentEditable", chromiumOn("editable"), "tovrik-web",
                                                nullptr, webFieldText, "Done", "pasted in", true},
                                           Case{"AddressBar", chromiumPage, "tovrik-page", typeIntoAddressBar,
                                                [](App &app) { return focusedText(app); }, "Done",
                                                "the field has no accessible edit", true}),
                         RowName());

INSTANTIATE_TEST_SUITE_P(Editors, MainRoadApplication,
                         ::testing::Values(Case{"GnomeTextEditor", gnomeTextEditor, "tovrik-letter.txt",
                                                selectAllByKeys, [](App &app) { return focusedText(app); },
                                                "Done", "through accessibility", true}),
                         RowName());

} // namespace
