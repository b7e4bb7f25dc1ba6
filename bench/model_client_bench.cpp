// The text-model client's own overhead: a long streamed reply, and the way from `rewrite` to the
// request leaving. Run: build/bench/model_client_bench
#include "TovrikCore/model/TovrikServerModel.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int wordsForTwoThousandEvents = 1999; // one "delta" per word, then "done"

// Every seventh word, counting from index 0, is the misspelt one: "teh word1 word2 ... word6 teh
// word8". The words are joined by single spaces with none at the end, so splitting at spaces gives
// back exactly 1,999 words.
QString longText()
{
    QStringList words;
    for (int i = 0; i < wordsForTwoThousandEvents; ++i)
        words.append(i % 7 == 0 ? QStringLiteral("teh") : QStringLiteral("word%1").arg(i));
    return words.join(QLatin1Char(' '));
}

// tovrik-server on a free loopback port, next to this program in the build tree.
class LocalServer
{
public:
    // Blocks until the server has printed its first line. If that line never comes or does not
    // match, `url` stays invalid, and the benchmarks test `url.isValid()` before they use anything
    // else here.
    LocalServer()
    {
        // A fresh random token for each instance, written in base 36. The child gets it through
        // its environment, so this has to be set before `start`, and the client sends the same
        // value.
        token = QString::number(QRandomGenerator::global()->generate64(), 36);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVRIK_SERVER_DEV_TOKEN", token);
        process.setProcessEnvironment(environment);
        // Only stderr is passed through to the terminal; stdout stays readable here, which the
        // wait for the "listening on" line depends on.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationDirPath() + "/../server/tovrik-server", {"--port", "0"});
        process.waitForStarted();
        // `waitForReadyRead` may return with only part of a line, so it is repeated until a whole
        // one is there. Ten seconds without new output, or the end of the process, stops the wait.
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        const auto match =
            QRegularExpression("^listening on (\\S+)").match(QString::fromUtf8(process.readLine()));
        url = QUrl(match.captured(1));
    }
    ~LocalServer()
    {
        process.terminate();
        process.waitForFinished(5000);
    }

    QProcess process;
    QUrl url;
    QString token;
};

// Lines of a body held in memory: the client's parsing and assembling with no network at all.
class MemoryLines : public HttpLines
{
public:
    // Keeps a reference and copies nothing, so the list must outlive this object and must not
    // change while it is read.
    explicit MemoryLines(const QList<QByteArray> &lines) : lines(lines) {}
    // Hands out one line per call without ever suspending; an empty optional marks the end of the
    // body, and further calls return it again.
    QCoro::Task<std::expected<std::optional<QByteArray>, NetworkError>> next() override
    {
        if (index < lines.size())
            co_return std::optional<QByteArray>(lines[index++]);
        co_return std::optional<QByteArray>();
    }

private:
    const QList<QByteArray> &lines;
    qsizetype index = 0;
};

void streamedReplyFromServer(benchmark::State &state)
{
    LocalServer server;
    if (!server.url.isValid()) {
        state.SkipWithError("tovrik-server did not start");
        return;
    }
    HttpSession session;
    TovrikServerModel model({server.url, TovrikServerModel::Credentials::token(server.token), 20.0},
                            TovrikServerModel::sessionTransport(&session));
    const QString text = longText();
    for (auto _ : state) {
        // `waitFor` runs the event loop until the reply is complete, so one iteration covers the
        // whole stream.
        const TextModelResult result = QCoro::waitFor(model.rewrite(Rewrite::correct(), text));
        if (!result) {
            state.SkipWithError(describe(result.error()).toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(result->text.size());
    }
    state.counters["events"] = wordsForTwoThousandEvents + 1;
}
// Wall-clock time, because much of an iteration is spent waiting for another process, which this
// thread's CPU time would leave out.
BENCHMARK(streamedReplyFromServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same body read whole through the session, without parsing: the network's and the server's
// share of the figure above.
void sameBodyReadRaw(benchmark::State &state)
{
    LocalServer server;
    if (!server.url.isValid()) {
        state.SkipWithError("tovrik-server did not start");
        return;
    }
    HttpSession session;
    HttpRequest request;
    request.method = "POST";
    request.url = server.url.resolved(QUrl("v1/rewrite"));
    request.headers = {{"Content-Type", "application/json"},
                       {"Authorization", "Bearer " + server.token.toUtf8()}};
    // Built once, outside the timed loop, from the same text and rewrite that
    // `streamedReplyFromServer` uses, so that the two figures can be compared.
    request.body = TovrikServerModel::requestBody(Rewrite::correct(), longText());
    for (auto _ : state) {
        const auto response = QCoro::waitFor(session.send(request));
        // A short error body would otherwise be timed as if it were the full reply.
        if (!response || response->status != 200) {
            state.SkipWithError("the raw request failed");
            return;
        }
        benchmark::DoNotOptimize(response->body.size());
    }
}
BENCHMARK(sameBodyReadRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 events parsed and assembled from memory: the client's own cost per reply.
void streamedReplyFromMemory(benchmark::State &state)
{
    // Three lines per event, the blank one ending it: 1,999 × 3 for the deltas and 3 for "done",
    // 6,000 in all.
    QList<QByteArray> lines;
    for (int i = 0; i < wordsForTwoThousandEvents; ++i)
        lines +=
            {"event: delta", QByteArray(R"(data: {"text":"word)") + QByteArray::number(i) + R"( "})", ""};
    lines += {"event: done", R"(data: {"inputTokens":1999,"outputTokens":1999,"upstreamMs":5})", ""};
    for (auto _ : state) {
        // A new reader for each iteration, since `index` only moves forward and a used one would
        // be at its end.
        MemoryLines body(lines);
        const TextModelResult result = QCoro::waitFor(TovrikServerModel::stream(body));
        benchmark::DoNotOptimize(result->text.size());
    }
}
BENCHMARK(streamedReplyFromMemory)->Unit(benchmark::kMicrosecond);

// From the call to `rewrite` to the request being handed to the transport: building the
// headers, the JSON body and the Accept-Language value.
void rewriteToRequestLeaving(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point handedOver;
    // Notes the moment it is called and ends with an error, so nothing goes on the network. It
    // writes to `handedOver` by reference, which must therefore outlive the model.
    const TovrikServerModel::Transport transport =
        [&handedOver](HttpRequest,
                      CancelToken) -> QCoro::Task<std::expected<TovrikServerModel::Response, NetworkError>> {
        handedOver = Clock::now();
        co_return std::unexpected(NetworkError{NetworkError::Kind::cancelled, {}});
    };
    TovrikServerModel model(
        {QUrl("https://model.example/"), TovrikServerModel::Credentials::token("t"), 20.0}, transport);
    const QString text = QStringLiteral("Teh quick brown fox jumps over the lazy dog. ").repeated(10);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto task = model.rewrite(Rewrite::translateInto(Language::french()), text);
        // Reads `handedOver` before the task is awaited: this relies on `rewrite` running as far
        // as the transport before it first suspends. Finishing the task comes afterwards and is
        // not counted.
        state.SetIterationTime(std::chrono::duration<double>(handedOver - start).count());
        benchmark::DoNotOptimize(QCoro::waitFor(task).has_value());
    }
}
BENCHMARK(rewriteToRequestLeaving)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

// The application object comes first: `LocalServer` asks it for the program's directory, and
// `QCoro::waitFor` needs its event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
