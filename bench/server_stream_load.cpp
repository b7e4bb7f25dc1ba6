// tovrik-server holding many connections at once: the real server with the upstream engine, in
// front of a fake upstream of our own that thinks (2 s by default) before it streams. First the
// RSS that 5,000 idle kept-alive connections add; then, for 100, 1,000 and 5,000 concurrent
// rewrites, how many were answered within 30 s, p50 and p95 from connect to "done", when 95 % had
// reached the upstream, and the server's peak RSS and threads. Everything stays on loopback; clients come
// from 100 addresses of 127.0.0.0/8, as a team's members would, so the per-address share does not cap the
// run.
//
//     server_stream_load [think-seconds [count...]]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Ends a round even if some clients are still waiting; those are closed and do not count as
// answered.
constexpr auto roundLimit = 30s;
constexpr int sourceAddresses = 100;

// Raises the soft limit to the hard one. This process holds both the clients and the fake
// upstream's side, so 5,000 streams take about 10,000 descriptors. The server inherits the limit,
// so this must run before it is spawned.
void raiseFileLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

sockaddr_in loopback(const char *address, int port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(std::uint16_t(port));
    ::inet_pton(AF_INET, address, &in.sin_addr);
    return in;
}

// A non-blocking connection to the server from 127.0.0.(2 + i % sourceAddresses); -1 on failure.
int connectFrom(int i, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const std::string source = "127.0.0." + std::to_string(2 + i % sourceAddresses);
    // Local port 0 lets the kernel pick a free port on the chosen source address.
    sockaddr_in local = loopback(source.c_str(), 0), remote = loopback("127.0.0.1", port);
    // A non-blocking connect normally reports EINPROGRESS, which is no failure here; `runRound`
    // learns the outcome later from epoll.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An OpenAI-compatible upstream that answers every request after `think`, on a few threads that
// share its port, so that the fake's own reading does not limit the figures.
class FakeUpstream
{
public:
    // The first listener binds to port 0 and `getsockname` tells which port it got; the other
    // three then bind to that same number. That works only because each sets SO_REUSEPORT before
    // its bind. The threads start after all four are open, so `port` and `listeners` no longer
    // change while they run.
    explicit FakeUpstream(std::chrono::milliseconds think) : think(think)
    {
        for (int i = 0; i < 4; ++i) {
            const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            const int one = 1;
            ::setsockopt(listener, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
            sockaddr_in address = loopback("127.0.0.1", port);
            socklen_t length = sizeof address;
            ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
            ::listen(listener, 4096);
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
            port = ntohs(address.sin_port);
            listeners.push_back(listener);
        }
        for (const int listener : listeners)
            threads.emplace_back([this, listener] { run(listener); });
    }
    // Each thread sees `stopping` within about 100 ms, the longest it sleeps in epoll. They are
    // joined before the listeners are closed, because they use those descriptors until they
    // return.
    ~FakeUpstream()
    {
        stopping = true;
        for (std::thread &thread : threads)
            thread.join();
        for (const int listener : listeners)
            ::close(listener);
    }

    int port = 0;

    // When each request of the round arrived whole, from `since`, in milliseconds, sorted.
    std::vector<double> arrivals(Clock::time_point since)
    {
        std::lock_guard lock(mutex);
        std::vector<double> out;
        for (const Clock::time_point at : arrived)
            out.push_back(std::chrono::duration<double, std::milli>(at - since).count());
        // Emptied under the same lock, so that the next round's figures hold none of this round's
        // requests.
        arrived.clear();
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    // True once the blank line after the headers and the whole body have arrived. If the blank
    // line starts at byte 116 and the Content-Length is 50, the request is complete at 116 + 4 +
    // 50 = 170 bytes. Without that header the body counts as empty.
    static bool complete(const std::string &request)
    {
        const auto end = request.find("\r\n\r\n");
        if (end == std::string::npos)
            return false;
        const auto length = request.find("Content-Length: ");
        const std::size_t body = length == std::string::npos ? 0 : std::stoul(request.substr(length + 16));
        return request.size() >= end + 4 + body;
    }

    // The reply has no Content-Length, so its end is marked by the connection closing: `run` has
    // to close the socket after sending it.
    static std::string reply()
    {
        std::string body;
        for (const char *piece : {"The ", "cat ", "sat."})
            body +=
                std::string(R"(data: {"choices":[{"index":0,"delta":{"content":")") + piece + "\"}}]}\n\n";
        body += R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})"
                "\n\ndata: [DONE]\n\n";
        return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n" + body;
    }

    // An epoll loop, so that a turn costs what is ready and the fake never limits the figures.
    void run(int listener)
    {
        const int ready = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event event{EPOLLIN, {}};
        event.data.fd = listener;
        ::epoll_ctl(ready, EPOLL_CTL_ADD, listener, &event);
        std::unordered_map<int, std::string> requests;
        // New replies are added at the back with a later due time, so the front is the next one
        // due and no sorting is needed. A think time that varied by request would break this.
        std::deque<std::pair<Clock::time_point, int>> replies; // the think time is the same for all
        std::vector<epoll_event> events(1024);
        while (!stopping) {
            // Sleeps until the first reply is due. The cast drops fractions, so 1.7 ms becomes 1
            // and the added 1 makes it 2, which avoids waking too early and spinning. An overdue
            // reply gives 0, and the cap of 100 keeps `stopping` noticed.
            const auto wait = replies.empty() ? 100ms
                                              : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    replies.front().first - Clock::now());
            const int count = ::epoll_wait(ready, events.data(), int(events.size()),
                                           int(std::clamp<long long>(wait.count() + 1, 0, 100)));
            const Clock::time_point now = Clock::now();
            for (int i = 0; i < count; ++i) {
                const int fd = events[std::size_t(i)].data.fd;
                if (fd == listener) {
                    // Takes every waiting connection in one turn; the non-blocking listener
                    // returns -1 when none is left.
                    for (int peer;
                         (peer = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                        event.data.fd = peer;
                        ::epoll_ctl(ready, EPOLL_CTL_ADD, peer, &event);
                        // Creates an empty entry, so that the clean-up at the end of `run` also
                        // closes a connection that has sent nothing.
                        requests[peer];
                    }
                    continue;
                }
                char chunk[16384];
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    ::epoll_ctl(ready, EPOLL_CTL_DEL, fd, nullptr);
                    continue; // closed when its reply is due
                }
                std::string &request = requests[fd];
                request.append(chunk, std::size_t(n));
                if (complete(request)) {
                    ::epoll_ctl(ready, EPOLL_CTL_DEL, fd, nullptr);
                    // The socket has just left the epoll set, so nothing it sends later can queue
                    // a second reply for the same descriptor.
                    replies.emplace_back(now + think, fd);
                    std::lock_guard lock(mutex);
                    arrived.push_back(now);
                }
            }
            const std::string bytes = reply();
            while (!replies.empty() && replies.front().first <= Clock::now()) {
                const int fd = replies.front().second;
                replies.pop_front();
                (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                ::close(fd);
                // Erased along with the close: the kernel may give the same number to a later
                // connection, which must start with an empty request, and the final clean-up must
                // not close it again.
                requests.erase(fd);
            }
        }
        // Only connections whose reply was not sent are still in the map; answered ones were
        // closed and erased above.
        for (const auto &[fd, request] : requests)
            ::close(fd);
        ::close(ready);
    }

    std::chrono::milliseconds think;
    // Guards `arrived`, which the four threads append to and `arrivals` reads and empties from the
    // caller's thread.
    std::mutex mutex;
    std::vector<Clock::time_point> arrived;
    std::vector<int> listeners;
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
};

// The server as a team runs it, stopped with SIGTERM by its pid.
class ServerProcess
{
public:
    // Starts the server on a port of its own choosing and blocks until it has printed a line or
    // ended. On any failure `port` stays -1, which is what `main` tests.
    ServerProcess(const std::string &program, int upstreamPort)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        const std::string url = "http://127.0.0.1:" + std::to_string(upstreamPort) + "/v1";
        std::vector<std::string> args = {program,    "--port",         "0", "--engine",
                                         "upstream", "--upstream-url", url};
        // `argv` points into the strings of `args`, and `envp` into those of `variables`. Each
        // list of strings is therefore complete before its pointers are taken, since growing it
        // could move them.
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The same token that `rewriteRequest` sends; the rest of the environment is copied from
        // this process.
        std::vector<std::string> variables = {"TOVRIK_SERVER_DEV_TOKEN=bench-token"};
        for (char **variable = environ; *variable; ++variable)
            variables.emplace_back(*variable);
        std::vector<char *> envp;
        for (std::string &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        // In the child, stdout becomes the pipe, stderr goes to /dev/null and the reading end is
        // closed.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // This process has closed its writing end by now, so a server that exits without printing
        // a line makes `read` return 0 instead of blocking for ever.
        std::string line;
        char c;
        while (pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos)
            port = std::stoi(line.substr(colon + 1));
    }
    ~ServerProcess()
    {
        // The guard matters: `kill` with a pid of -1 would signal every process this user may
        // signal.
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }

    pid_t pid = -1;
    int port = -1;
};

struct Usage
{
    long rssKiB = 0;
    long threads = 0;
};

// Reads the kernel's status file for the process: a line such as "VmRSS:   20480 kB" gives 20480,
// as `stol` skips the blanks and stops at the unit. If the file cannot be read both figures stay
// 0.
Usage usageOf(pid_t pid)
{
    Usage usage;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            usage.rssKiB = std::stol(line.substr(6));
        else if (line.rfind("Threads:", 0) == 0)
            usage.threads = std::stol(line.substr(8));
    }
    return usage;
}

struct Client
{
    // Owned by this entry while it is not negative. It is -1 if the connection could not be
    // opened, or once it has been closed or handed to `keep`.
    int fd = -1;
    Clock::time_point started;
    std::string received;
    bool sent = false;
};

// Opens `count` connections at once, sends each `request`, and waits until each has `until` in
// what it received (answered), fails, or the round's time is up. The latencies of the answered
// ones, from connect to `until`, in milliseconds.
std::vector<double> runRound(const ServerProcess &server, int count, const std::string &request,
                             const std::string &until, Usage &peak, std::vector<Client> *keep = nullptr)
{
    const int ready = ::epoll_create1(EPOLL_CLOEXEC);
    // Sized once and never grown, because epoll events carry an index into it.
    std::vector<Client> clients(static_cast<std::size_t>(count), Client{});
    const Clock::time_point start = Clock::now();
    int open = 0;
    for (int i = 0; i < count; ++i) {
        Client &client = clients[std::size_t(i)];
        client = Client{connectFrom(i, server.port), Clock::now(), {}, false};
        // Waits for writability first, which is how a non-blocking connect reports that it has
        // finished; after the request is sent the socket is switched to reading.
        epoll_event event{EPOLLOUT, {}};
        event.data.u32 = std::uint32_t(i);
        // Only registered connections count as open. Counting a failed one would keep the loop
        // waiting until the time limit for an event that cannot come.
        if (client.fd >= 0 && ::epoll_ctl(ready, EPOLL_CTL_ADD, client.fd, &event) == 0)
            ++open;
    }
    std::vector<double> latencies;
    std::vector<epoll_event> events(1024);
    for (Clock::time_point sampled = start; open > 0 && Clock::now() - start < roundLimit;) {
        const int n = ::epoll_wait(ready, events.data(), int(events.size()), 100);
        const Clock::time_point now = Clock::now();
        // Sampled at most about every 100 ms, so that reading /proc stays a small part of the
        // loop. The peak is thus the highest sample, and a round that ends sooner leaves it at 0.
        if (now - sampled > 100ms) {
            const Usage usage = usageOf(server.pid);
            peak.rssKiB = std::max(peak.rssKiB, usage.rssKiB);
            peak.threads = std::max(peak.threads, usage.threads);
            sampled = now;
        }
        for (int k = 0; k < n; ++k) {
            Client &client = clients[events[std::size_t(k)].data.u32];
            // epoll reports EPOLLERR without being asked, so a connect that fails later is caught
            // here.
            bool failed = (events[std::size_t(k)].events & EPOLLERR) != 0;
            if (!failed && !client.sent) {
                // The request is expected to go out in a single call: anything less than its full
                // size counts as a failure, and there is no retry for the rest.
                failed = ::send(client.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                         ssize_t(request.size());
                client.sent = true;
                epoll_event event{EPOLLIN, {}};
                // The index has to be set again, because modifying a registration replaces its
                // data too. Left on EPOLLOUT, the socket would be reported as ready on every turn.
                event.data.u32 = events[std::size_t(k)].data.u32;
                ::epoll_ctl(ready, EPOLL_CTL_MOD, client.fd, &event);
            } else if (!failed) {
                char chunk[16384];
                const ssize_t got = ::recv(client.fd, chunk, sizeof chunk, 0);
                failed = got <= 0;
                if (got > 0)
                    client.received.append(chunk, std::size_t(got));
            }
            // Looks through everything received so far, since the marker may be split between two
            // reads, such as "event: do" and "ne".
            const bool answered = client.received.find(until) != std::string::npos;
            if (answered)
                latencies.push_back(std::chrono::duration<double, std::milli>(now - client.started).count());
            // "HTTP/1.1 200" is 12 characters long, so the status is judged only once that many
            // have arrived. A reply with another status ends the client at once, without waiting
            // for the time limit.
            const bool refused =
                client.received.size() >= 12 && client.received.rfind("HTTP/1.1 200", 0) != 0;
            if (failed || answered || refused) {
                --open;
                ::epoll_ctl(ready, EPOLL_CTL_DEL, client.fd, nullptr);
                if (answered && keep)
                    keep->push_back(Client{std::exchange(client.fd, -1), client.started, {}, true});
                else
                    ::close(std::exchange(client.fd, -1));
            }
        }
    }
    // What is left here ran out of time or could not be registered with epoll.
    for (Client &client : clients) {
        if (client.fd >= 0)
            ::close(client.fd);
    }
    ::close(ready);
    std::sort(latencies.begin(), latencies.end());
    return latencies;
}

// Expects ascending values. With 100 of them, p = 0.95 picks index 95, the 96th smallest. The
// `min` keeps p = 1 inside the vector, and an empty one gives 0 before `size() - 1` could wrap
// round.
double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
}

std::string rewriteRequest()
{
    const std::string body = R"({"text":"The cat sat.","rewrite":{"kind":"correct"}})";
    return "POST /v1/rewrite HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer bench-token\r\n"
           "Content-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

int main(int argc, char **argv)
{
    raiseFileLimit();
    const double think = argc > 1 ? std::stod(argv[1]) : 2.0;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::stoi(argv[i]));
    if (counts.empty())
        counts = {100, 1000, 5000};

    // Created before the server, which needs its port, and destroyed after it, so the server is
    // stopped while its upstream still exists. Fractions of a second work: 0.5 gives 500 ms.
    FakeUpstream upstream(std::chrono::milliseconds(long(think * 1000)));
    ServerProcess server(TOVRIK_BINARY_DIR "/server/tovrik-server", upstream.port);
    if (server.port <= 0) {
        std::fprintf(stderr, "server_stream_load: the server did not start\n");
        return 1;
    }
    // The server starts its engine threads in the background: measured once they are all up.
    Usage idle = usageOf(server.pid);
    // Settled means two samples 500 ms apart with the same number of threads: 4, 12, 12 stops at
    // the third. After 30 s the last sample is used as it is.
    for (const auto until = Clock::now() + 30s; Clock::now() < until;) {
        std::this_thread::sleep_for(500ms);
        const Usage now = usageOf(server.pid);
        if (now.threads == idle.threads)
            break;
        idle = now;
    }
    std::printf("upstream thinks %.1f s; server at rest: RSS %ld MiB, %ld threads\n", think,
                idle.rssKiB / 1024, idle.threads);
    // Idle kept-alive connections: each made one request and stays open (within the server's
    // 5 s idle time-out, so all are still open when measured).
    const Usage before = usageOf(server.pid);
    std::vector<Client> kept;
    Usage idlePeak;
    // The blank line after the headers counts as the answer, so each client is done as soon as
    // these arrive, and its open socket goes to `kept`.
    runRound(server, 5000, "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "\r\n\r\n", idlePeak, &kept);
    // Taken while `kept` still holds the connections; the growth since `before`, divided by their
    // number, is the cost of each one.
    const Usage with = usageOf(server.pid);
    std::printf("5000 idle kept-alive connections (%zu open): RSS %ld -> %ld MiB (+%ld KiB, %.1f KiB each), "
                "%ld threads\n",
                kept.size(), before.rssKiB / 1024, with.rssKiB / 1024, with.rssKiB - before.rssKiB,
                kept.empty() ? 0.0 : double(with.rssKiB - before.rssKiB) / double(kept.size()), with.threads);
    // `runRound` handed these descriptors over, so they are closed here, before the rounds that
    // measure rewrites.
    for (Client &client : kept)
        ::close(client.fd);
    kept.clear();

    // "upstream p95": when 95 % of the requests had reached the upstream, from the round's start.
    std::printf("%8s %9s %9s %9s %13s %12s %9s\n", "streams", "answered", "p50 s", "p95 s", "upstream p95",
                "peak RSS MiB", "threads");
    for (const int count : counts) {
        Usage peak;
        const Clock::time_point start = Clock::now();
        // `start` is taken just before the round, so that the upstream's arrival times count from
        // the round's beginning. Latencies count from each client's own connect.
        const std::vector<double> latencies = runRound(server, count, rewriteRequest(), "event: done", peak);
        std::printf("%8d %9zu %9.2f %9.2f %13.2f %12ld %9ld\n", count, latencies.size(),
                    percentile(latencies, 0.5) / 1000, percentile(latencies, 0.95) / 1000,
                    percentile(upstream.arrivals(start), 0.95) / 1000, peak.rssKiB / 1024, peak.threads);
        // Shows each row as its round ends, even when the output goes to a file or a pipe.
        std::fflush(stdout);
        // Let the round's connections and engine threads end before the next one.
        for (const auto until = Clock::now() + 60s;
             usageOf(server.pid).threads > idle.threads + 8 && Clock::now() < until;)
            std::this_thread::sleep_for(100ms);
    }

    return 0;
}
