// A soak of the main road: the real program, the stand-in server (its simple engine) and a Qt target
// window, driven by real Shift keys through XTest; first corrections (right double tap), then
// translations (left double tap), each on a text of its own, as a day of use would have them. The
// program's resident memory is printed every 100 jobs (VmRSS, and RssAnon, its heap and stacks),
// with the time since the soak began; at the end, optionally, again after the program has idled
// past the ten minutes for which it remembers a translation (its reverts and their prunes).
//   scripts/with-desktop-session.sh --wm build/bench/translation_soak [corrections] [translations] [idle s]
// Defaults: 500 corrections, 2,000 translations, 610 s of idling (0 leaves it out).
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"
#include "tests/desktop/mainroad/MainRoad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kLine = QStringLiteral("line");

// A status line of the program's /proc entry, in MB.
double statusMB(qint64 pid, const char *key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void printMemory(MainRoad &road, const QElapsedTimer &clock, const char *what, int jobs, int failed)
{
    std::printf("%-12s %5d jobs  %7.1f s   VmRSS %6.1f MB   RssAnon %6.1f MB   (%d not done)\n", what, jobs,
                double(clock.elapsed()) / 1000.0, statusMB(road.programPid(), "VmRSS:"),
                statusMB(road.programPid(), "RssAnon:"), failed);
    std::fflush(stdout);
}

// One job on a text of its own: select it whole, double tap the Shift key, wait for the chip's
// outcome. Whether it ended "Done".
bool runJob(MainRoad &road, TargetWindow &target, XTestKeys &keys, unsigned shift, const QString &text)
{
    target.setText(kLine, text);
    target.select(kLine, 0, int(text.size()));
    // The program takes a gesture once its chip of the last job is gone.
    Hands::pause(0.15);
    const qsizetype mark = road.programLog().size();
    Hands::doubleTap(keys, shift);
    const QString outcome = road.waitForOutcome(mark, 20000);
    return outcome == QLatin1String("Done");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int corrections = argc > 1 ? std::max(0, atoi(argv[1])) : 500;
    const int translations = argc > 2 ? std::max(0, atoi(argv[2])) : 2000;
    const int idleSeconds = argc > 3 ? std::max(0, atoi(argv[3])) : 610;

    QString error;
    auto target = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    if (!target) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto road = MainRoad::start({}, &error);
    if (!road) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    XTestKeys keys;
    target->activate();
    target->focus(kLine);
    QElapsedTimer clock;
    clock.start();
    printMemory(*road, clock, "start", 0, 0);

    int failed = 0;
    for (int job = 1; job <= corrections; ++job) {
        failed += !runJob(*road, *target, keys, Hands::rightShift,
                          QStringLiteral("I recieve teh letter number %1").arg(job));
        if (job % 100 == 0 || job == corrections)
            printMemory(*road, clock, "corrections", job, failed);
    }
    failed = 0;
    for (int job = 1; job <= translations; ++job) {
        failed += !runJob(*road, *target, keys, Hands::leftShift,
                          QStringLiteral("I receive the letter number %1").arg(job));
        if (job % 100 == 0 || job == translations)
            printMemory(*road, clock, "translations", job, failed);
    }
    if (idleSeconds > 0) {
        Hands::pause(idleSeconds);
        printMemory(*road, clock, "idle", translations, failed);
    }
    return 0;
}
