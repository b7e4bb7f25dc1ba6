// What recording one usage event costs the caller: a brief lock, an append and one queued call.
#include "TovrikCore/metrics/ClientMetrics.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

QCoro::Task<std::optional<qint64>> accept(HttpRequest, CancelToken)
{
    co_return 204;
}

void recordOneEvent(benchmark::State &state)
{
    VirtualScheduler scheduler;
    auto metrics = ClientMetrics::create(
        QUrl("https://tovrik.example/"), "1.0.0", {6, 1, 0},
        {ClientMetrics::bearer(QStringLiteral("t")), accept, &scheduler, [] { return QByteArray("en"); }});
    const auto event = ClientMetricEvent::rewrite(ClientMetricEvent::RewriteKind::correct,
                                                  ClientMetricEvent::RewriteOutcome::applied,
                                                  std::chrono::milliseconds(420));
    qint64 recorded = 0;
    for (auto _ : state) {
        metrics->record(event);
        if (++recorded % 1000 == 0) {
            // The main thread's share of the work, outside the caller's cost.
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    QCoreApplication::processEvents();
}
BENCHMARK(recordOneEvent);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
