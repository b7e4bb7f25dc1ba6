// The headless demonstration of scripts/run.sh: inside a desktop session of its own, a sample editor
// window (the Qt target), the real program and a running server; it corrects, translates and puts
// the original back, and restyles through the hold menu, all by real key events, printing the
// field before and after each step and saving screenshots with the chip showing.
//   mainroad_demo --info INFO.json --screenshots DIR
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"
#include "tests/desktop/mainroad/MainRoad.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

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
    auto road = MainRoad::start(options, &error);
    if (!road) {
        say(error);
        return 1;
    }
    XTestKeys keys;
    target->activate();
    target->focus(QStringLiteral("line"));
    target->setText(QStringLiteral("line"), QStringLiteral("I recieve teh letter"));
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
    road->stopProgram();
    say(QStringLiteral("stopped the program and the sample editor"));
    return failures == 0 ? 0 : 1;
}
