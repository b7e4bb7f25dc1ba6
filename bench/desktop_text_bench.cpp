// The cost of one focus snapshot and of one copy round on the real desktop layer, against Qt and
// GTK target windows. Run inside a desktop session:
//   scripts/with-desktop-session.sh --wm build/bench/desktop_text_bench
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"

#include "Tovrik/desktop/fake/FakeFrontApplication.h"
#include "Tovrik/desktop/x11/AtspiAccessibility.h"
#include "Tovrik/desktop/x11/QtPasteboard.h"
#include "Tovrik/desktop/x11/X11KeyPoster.h"
#include "Tovrik/textaccess/Clipboard.h"
#include "Tovrik/textaccess/FocusedText.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QString kLine = QString::fromUtf8("Hi \xF0\x9F\x98\x80 there selected-word end");

struct Desktop
{
    AtspiAccessibility accessibility;
    QtPasteboard pasteboard;
    FakeFrontApplication front;
    X11KeyPoster keys{Scheduler::system()};
    Clipboard clipboard{pasteboard, keys, front, Scheduler::system()};
    std::unique_ptr<TargetWindow> targets[2];
};

Desktop *desktop = nullptr;

TargetWindow *prepare(benchmark::State &state)
{
    auto &target = desktop->targets[state.range(0)];
    if (!target) {
        target = TargetWindow::launch(state.range(0) == 0 ? TargetWindow::Toolkit::Qt
                                                          : TargetWindow::Toolkit::Gtk);
        if (!target) {
            state.SkipWithError("the target window did not start");
            return nullptr;
        }
    }
    if (!target->activate() || !target->setText("line", kLine) || !target->focus("line") ||
        !target->select("line", 12, 13) || !waitUntil([&] { return target->field("line").focused; })) {
        state.SkipWithError("the target window could not be prepared");
        return nullptr;
    }
    desktop->front.app = FrontApp{target->pid(), target->expectedIdentifier()};
    state.SetLabel(state.range(0) == 0 ? "Qt" : "GTK");
    return target.get();
}

// Finding the focused field and reading its selection, range, editable state, frame and kind.
void focusSnapshot(benchmark::State &state)
{
    TargetWindow *target = prepare(state);
    if (!target)
        return;
    for (auto _ : state) {
        const FocusedText snapshot = FocusedText::take(desktop->accessibility, qint32(target->pid()));
        if (snapshot.selectedText != QStringLiteral("selected-word")) {
            state.SkipWithError("the snapshot did not read the selection");
            break;
        }
    }
}

// Saving the user's clipboard, the synthetic copy with its poll, and the restore.
void copyRound(benchmark::State &state)
{
    TargetWindow *target = prepare(state);
    if (!target)
        return;
    QGuiApplication::clipboard()->setText("the user's text");
    int missed = 0;
    for (auto _ : state) {
        const Clipboard::Snapshot saved = desktop->clipboard.snapshot();
        const auto copied = QCoro::waitFor(desktop->clipboard.copySelection(0.4));
        desktop->clipboard.restore(saved);
        if (copied != QStringLiteral("selected-word"))
            ++missed; // the target answered after the time-out (a loaded machine)
    }
    // Let a late answer and its put-back settle before the next run.
    waitUntil([] { return false; }, 1200);
    state.counters["missed"] = missed;
}

BENCHMARK(focusSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(copyRound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TOVRIK_DESKTOP_SESSION")) {
        std::fprintf(stderr, "run inside scripts/with-desktop-session.sh --wm\n");
        return 2;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Desktop real;
    desktop = &real;
    benchmark::RunSpecifiedBenchmarks();
    desktop = nullptr;
    benchmark::Shutdown();
    return 0;
}
