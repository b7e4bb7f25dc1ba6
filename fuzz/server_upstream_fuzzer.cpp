// Serves arbitrary bytes as the upstream model's reply, over a real loopback HTTP exchange, to
// the upstream engine: the first byte picks the status, the rest is the body (an event stream
// for 200, an error body otherwise). None may crash or hang, and every failure becomes one of
// the codes and statuses the client knows.
// fuzz-links: TovrikServerLib
#include "server/engines/UpstreamEngine.h"

#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct FakeUpstream
{
    FakeUpstream()
    {
        server.Post("/v1/chat/completions", [this](const httplib::Request &, httplib::Response &response) {
            std::lock_guard lock(mutex);
            response.status = status;
            response.set_content(body, status == 200 ? "text/event-stream" : "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    httplib::Server server;
    std::mutex mutex;
    int status = 200;
    std::string body;
    int port = 0;
    std::thread thread;
};

class Collect : public RewriteOutput
{
public:
    bool delta(const QString &piece) override
    {
        text += piece;
        return true;
    }
    bool cancelled() const override { return false; }
    QString text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Never destroyed: its thread serves until the process ends.
    static FakeUpstream &upstream = *new FakeUpstream;
    static const int statuses[] = {200, 200, 200, 200, 400, 401, 413, 429, 500, 502, 503, 404};
    static const auto engine = [] {
        UpstreamSettings settings;
        settings.baseUrl = "http://127.0.0.1:" + std::to_string(upstream.port) + "/v1";
        settings.timeoutSeconds = 5;
        settings.totalSeconds = 10;
        return *UpstreamEngine::create(settings);
    }();
    if (size == 0)
        return 0;
    {
        std::lock_guard lock(upstream.mutex);
        upstream.status = statuses[data[0] % std::size(statuses)];
        upstream.body.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    }
    RewriteRequest request;
    request.text = QStringLiteral("Teh cat");
    Collect output;
    const auto result = engine.rewrite(request, output);
    if (!result) {
        static const std::set<std::string> codes = {"upstream", "too_long", "rate_limited", "truncated"};
        static const std::set<int> known = {413, 429, 502, 504};
        if (!codes.contains(result.error().code) || !known.contains(result.error().status))
            std::abort();
    }
    return 0;
}
