// The headless demonstration of scripts/run.sh: inside a desktop session of its own, a sample editor
// window (the Qt target), the real program and a running server; it corrects, translates and puts
// the original back, and restyles through the hold menu, all by real key events, printing the
// field before and after each step and saving screenshots with the chip showing. Before the main
// road it shows the first start: the welcome tour opens, its welcome screen and its first practice
// step (answered by a real double tap) are photographed, and the tour is closed.
//   mainroad_demo --info INFO.json --screenshots DIR
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"
#include "tests/desktop/mainroad/MainRoad.h"
#include "tests/support/SampleTexts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <functional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

void say(const QString &line)
{
    std::printf("demo: %s\n", qPrintable(line));
    std::fflush(stdout);
}

QString shot(const QString &path)
{
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    return screen.save(path) ? path : QStringLiteral("(could not save %1)").arg(path);
}

// Asks the window titled `title` to close, as its close button does; false when there is none.
bool closeWindow(const char *title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool sent = false;
    const Window root = DefaultRootWindow(display);
    Window parent = 0, *children = nullptr, rootReturn = 0;
    unsigned count = 0;
    // The name pagers and task bars show, whole even while a title bar leaves the heading to the
    // window's content.
    const Atom netName = XInternAtom(display, "_NET_WM_ICON_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const std::function<void(Window)> visit = [&](Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *name = nullptr;
        if (XGetWindowProperty(display, window, netName, 0, 256, False, utf8, &type, &format, &items, &after,
                               &name) == Success &&
            name) {
            if (!sent && std::strcmp(reinterpret_cast<char *>(name), title) == 0) {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = window;
                event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
                event.xclient.data.l[1] = CurrentTime;
                XSendEvent(display, window, False, NoEventMask, &event);
                XFlush(display);
                sent = true;
            }
            XFree(name);
        }
        Window r = 0, p = 0, *kids = nullptr;
        unsigned n = 0;
        if (!sent && XQueryTree(display, window, &r, &p, &kids, &n)) {
            for (unsigned i = 0; i < n && !sent; ++i)
                visit(kids[i]);
            if (kids)
                XFree(kids);
        }
    };
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !sent; ++i)
            visit(children[i]);
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return sent;
}

struct Step
{
    const char *title;
    unsigned side;     // the Shift key
    bool menu = false; // hold, then "1"
    const char *shotName = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption infoOption("info", "The Info file of the running server.", "file");
    const QCommandLineOption shotsOption("screenshots", "Where to save the screenshots.", "folder");
    parser.addOptions({infoOption, shotsOption});
    parser.process(app);
    const QString shots = parser.value(shotsOption);
    QDir().mkpath(shots);

    QString error;
    auto target = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    if (!target) {
        say(error);
        return 1;
    }
    MainRoad::Options options;
    options.infoFile = parser.value(infoOption);
    // The offline engine translates English and Spanish (its installed Apertium pair).
    options.preferences = {{"primaryLanguage", "en-US"}, {"secondaryLanguage", "es"}};
    // A first start: the welcome tour comes first.
    options.firstStart = true;
    auto road = MainRoad::start(options, &error);
    if (!road) {
        say(error);
        return 1;
    }
    XTestKeys keys;

    if (road->waitForLog(QStringLiteral("welcome tour shown"), 0, 10000)) {
        say(QStringLiteral("a first start opens the welcome tour"));
        Hands::pause(1.0);
        say(QStringLiteral("  screenshot of the welcome screen: %1")
                .arg(shot(shots + QStringLiteral("/tour-welcome.png"))));
        Hands::tap(keys, 36); // Return: Continue
        Hands::pause(0.8);
        say(QStringLiteral("  screenshot of the first practice step: %1")
                .arg(shot(shots + QStringLiteral("/tour-correct.png"))));
        say(QStringLiteral("  practice: a real right Shift double tap in the tour window"));
        Hands::doubleTap(keys, Hands::rightShift);
        Hands::pause(1.5);
        say(QStringLiteral("  screenshot of the practised step: %1")
                .arg(shot(shots + QStringLiteral("/tour-correct-done.png"))));
        say(closeWindow("Welcome to Tovrik") &&
                    road->waitForLog(QStringLiteral("welcome tour closed"), 0, 5000)
                ? QStringLiteral("  closed the tour; it will not open again")
                : QStringLiteral("  (the tour window could not be closed)"));
    } else {
        say(QStringLiteral("(the welcome tour did not open)"));
    }
    target->activate();
    target->focus(QStringLiteral("line"));
    target->setText(QStringLiteral("line"), SampleTexts::kMisspelt);
    say(QStringLiteral("the sample editor is up (pid %1), the program is running (pid %2)")
            .arg(target->pid())
            .arg(road->programPid()));

    const Step steps[] = {
        {"correct (right Shift, double tap)", Hands::rightShift, false, "chip.png"},
        {"translate (left Shift, double tap)", Hands::leftShift, false, nullptr},
        {"put the original back (left Shift, double tap again)", Hands::leftShift, false, nullptr},
        {"restyle (hold right Shift, then 1)", Hands::rightShift, true, "chip-restyle.png"},
    };
    int failures = 0;
    for (const Step &step : steps) {
        const QString before = target->field(QStringLiteral("line")).text;
        target->select(QStringLiteral("line"), 0, int(before.size()));
        const qsizetype mark = road->programLog().size();
        say(QStringLiteral("%1").arg(QString::fromUtf8(step.title)));
        say(QStringLiteral("  before: \"%1\"").arg(before));
        if (step.menu) {
            Hands::hold(keys, step.side, 0.6);
            road->waitForLog(QStringLiteral("chip: "), mark, 3000);
            Hands::pause(0.5);
            say(QStringLiteral("  screenshot with the menu: %1")
                    .arg(shot(shots + QStringLiteral("/menu.png"))));
            Hands::tap(keys, Hands::digitOne);
        } else {
            Hands::doubleTap(keys, step.side);
        }
        const QString outcome = road->waitForOutcome(mark);
        QString saved;
        // The outcome turns in with a 0.42 s flip; the check mark starts to fade at 0.65 s.
        Hands::pause(outcome == QStringLiteral("Done") ? 0.45 : 0.5);
        if (step.shotName)
            saved = shot(shots + QLatin1Char('/') + QString::fromUtf8(step.shotName));
        Hands::pause(0.1);
        const QString after = target->field(QStringLiteral("line")).text;
        say(QStringLiteral("  after:  \"%1\"").arg(after));
        say(QStringLiteral("  chip:   %1").arg(outcome.isEmpty() ? QStringLiteral("(no outcome)") : outcome));
        if (!saved.isEmpty())
            say(QStringLiteral("  screenshot with the chip: %1").arg(saved));
        if (outcome.isEmpty())
            ++failures;
        if (step.menu && outcome != QStringLiteral("Done"))
            say(QStringLiteral("  (the offline engine cannot restyle: it refuses, and the chip says so "
                               "honestly; with --engine simple or an upstream model this step rewrites)"));
        Hands::pause(1.0);
    }
    // A second start hands over to the running program, which opens its settings window.
    say(QStringLiteral("a second start of the program: the running one opens its settings"));
    QProcess second;
    second.setProcessEnvironment(road->programEnvironment());
    second.start(QStringLiteral(TOVRIK_BINARY_DIR "/Tovrik/tovrik"), {});
    const bool handedOver = second.waitForFinished(10000) && second.exitCode() == 0;
    if (!handedOver)
        second.kill();
    if (handedOver && road->waitForLog(QStringLiteral("settings window shown"), 0, 10000)) {
        Hands::pause(1.0);
        say(QStringLiteral("  screenshot of the settings window: %1")
                .arg(shot(shots + QStringLiteral("/settings.png"))));
    } else {
        say(QStringLiteral("  (the settings window did not open)"));
        ++failures;
    }
    road->stopProgram();
    say(QStringLiteral("stopped the program and the sample editor"));
    return failures == 0 ? 0 : 1;
}
