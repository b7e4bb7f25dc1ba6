#include "server/http/GuardedHttpServer.h"

#include "server/http/RequestHead.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// Named rather than anonymous: the gate below, a friend of the server, holds these.
namespace gate {

using Clock = std::chrono::steady_clock;

// How long a refused client may go on sending before the connection is closed: long enough for
// its reply to arrive before the close, and what it sends meanwhile is thrown away unread.
constexpr auto drainTime = std::chrono::milliseconds(1000);
constexpr std::size_t drainBytes = 1024 * 1024;

struct Connection
{
    int fd = -1;
    std::string buffer;      // what arrived of the next request(s)
    std::size_t scanned = 0; // bytes of `buffer` already searched for the end of the head
    std::optional<RequestHead> head;
    std::size_t reserved = 0; // of the body budget, for the request being read or served
    std::size_t served = 0;
    std::size_t drained = 0;
    bool started = false;    // a request has begun to arrive
    bool draining = false;   // refused: waiting for the reply to land before closing
    bool peerClosed = false; // the client sent all it will send
    Clock::time_point deadline;
    std::string remoteAddress, localAddress;
    int remotePort = 0, localPort = 0;
};

void addressOf(const sockaddr_storage &address, std::string &ip, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

const char *reasonOf(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Service Unavailable";
    }
}

// The error body every endpoint uses. Code and message are the server's own words, never the
// client's, so they need no escaping.
std::string refusalReply(int status, const std::string &code, const std::string &message)
{
    const std::string body = R"({"error":{"code":")" + code + R"(","message":")" + message + "\"}}";
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// For the gate's own short replies: what does not fit the socket at once is not waited for.
void sendNow(int fd, const std::string &bytes)
{
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// False once the client has closed its side or the connection failed; a reply to it is moot.
bool clientPresent(int fd)
{
    pollfd probe{fd, POLLRDHUP, 0};
    if (::poll(&probe, 1, 0) < 0)
        return true;
    return (probe.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// One request, already read in full, as cpp-httplib reads it; the reply goes to the socket.
class RequestStream final : public httplib::Stream
{
public:
    RequestStream(const Connection &connection, std::string request, std::chrono::milliseconds writeTimeout)
        : connection(connection), request(std::move(request)), writeTimeout(writeTimeout)
    {
    }

    bool broken() const { return failed; }

    bool is_readable() const override { return position < request.size(); }
    bool is_writable() const override { return !failed && clientPresent(connection.fd); }

    ssize_t read(char *ptr, size_t size) override
    {
        const std::size_t count = std::min(size, request.size() - position);
        std::memcpy(ptr, request.data() + position, count);
        position += count;
        return ssize_t(count);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        const Clock::time_point deadline = Clock::now() + writeTimeout;
        std::size_t sent = 0;
        while (sent < size && !failed) {
            const ssize_t n = ::send(connection.fd, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && left.count() > 0) {
                pollfd writable{connection.fd, POLLOUT, 0};
                ::poll(&writable, 1, int(left.count()));
                continue;
            }
            failed = true;
        }
        return failed ? -1 : ssize_t(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = connection.remoteAddress;
        port = connection.remotePort;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = connection.localAddress;
        port = connection.localPort;
    }
    socket_t socket() const override { return connection.fd; }

private:
    const Connection &connection;
    std::string request;
    std::size_t position = 0;
    std::chrono::milliseconds writeTimeout;
    bool failed = false;
};

} // namespace gate

using namespace gate;

// Reads requests for every open connection on one thread and runs the complete ones on a pool
// of workers. cpp-httplib hands each accepted socket to its task queue; this queue takes it in
// at once, on the accepting thread, so accepting never waits for a worker.
class ConnectionGate : public httplib::TaskQueue
{
public:
    explicit ConnectionGate(GuardedHttpServer &server)
        : server(server), limits(server.limits()), wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        front = std::thread([this] { runFront(); });
        for (std::size_t i = 0; i < std::max<std::size_t>(1, limits.workers); ++i)
            workers.emplace_back([this] { runWorker(); });
    }

    ~ConnectionGate() override
    {
        shutdown();
        ::close(wakeFd);
    }

    // Called with cpp-httplib's "serve this socket" step, which lands in adopt().
    void enqueue(std::function<void()> fn) override { fn(); }

    void shutdown() override
    {
        if (stopping.exchange(true))
            return;
        server.gate = nullptr;
        wake();
        front.join();
        jobsReady.notify_all();
        for (std::thread &worker : workers)
            worker.join();
        std::lock_guard lock(inboxMutex);
        for (auto &connection : inbox)
            drop(*connection);
        inbox.clear();
    }

    void adopt(int fd)
    {
        if (stopping || openCount >= limits.maxConnections) {
            sendNow(fd, refusalReply(503, "busy", "the server has too many connections"));
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            return;
        }
        ++openCount;
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, connection->remoteAddress, connection->remotePort);
        length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, connection->localAddress, connection->localPort);
        connection->deadline = Clock::now() + limits.idleTimeout;
        hand(std::move(connection));
    }

    std::size_t open() const { return openCount; }

private:
    struct Job
    {
        std::unique_ptr<Connection> connection;
        std::string request;
    };

    void wake()
    {
        const std::uint64_t one = 1;
        (void)!::write(wakeFd, &one, sizeof one);
    }

    // Gives a connection to the reading thread: a new one, or one whose reply went out.
    void hand(std::unique_ptr<Connection> connection)
    {
        {
            std::lock_guard lock(inboxMutex);
            inbox.push_back(std::move(connection));
        }
        wake();
    }

    void drop(Connection &connection)
    {
        release(connection);
        ::shutdown(connection.fd, SHUT_RDWR);
        ::close(connection.fd);
        --openCount;
    }

    void release(Connection &connection)
    {
        std::lock_guard lock(budgetMutex);
        budgetUsed -= std::exchange(connection.reserved, 0);
    }

    bool reserve(Connection &connection, std::size_t bytes)
    {
        std::lock_guard lock(budgetMutex);
        if (budgetUsed + bytes > limits.bodyBudgetBytes)
            return false;
        budgetUsed += bytes;
        connection.reserved = bytes;
        return true;
    }

    void refuse(Connection &connection, int status, const std::string &code, const std::string &message)
    {
        sendNow(connection.fd, refusalReply(status, code, message));
        ::shutdown(connection.fd, SHUT_WR);
        release(connection);
        connection.buffer = {};
        connection.head.reset();
        connection.draining = true;
        connection.deadline = Clock::now() + drainTime;
    }

    // Takes what the socket holds, never more than the request being read may still need.
    // False when the connection failed.
    bool receive(Connection &connection)
    {
        char chunk[64 * 1024];
        for (;;) {
            std::size_t want = sizeof chunk;
            if (!connection.draining) {
                const std::size_t bound = connection.head
                                              ? connection.head->headLength + connection.head->contentLength
                                              : limits.maxHeadBytes + 8;
                if (connection.buffer.size() >= bound)
                    return true;
                want = std::min(want, bound - connection.buffer.size());
            }
            const ssize_t n = ::recv(connection.fd, chunk, want, 0);
            if (n > 0) {
                if (connection.draining)
                    connection.drained += std::size_t(n);
                else
                    connection.buffer.append(chunk, std::size_t(n));
                continue;
            }
            if (n == 0) {
                connection.peerClosed = true;
                return true;
            }
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }

    enum class Next { keep, dispatched, drop };

    Next evaluate(std::unique_ptr<Connection> &connection, Clock::time_point now)
    {
        Connection &c = *connection;
        if (c.draining)
            return c.peerClosed || c.drained > drainBytes ? Next::drop : Next::keep;
        if (!c.head) {
            if (c.buffer.empty())
                return c.peerClosed ? Next::drop : Next::keep;
            if (!c.started) {
                c.started = true;
                c.deadline = now + limits.requestTimeout;
            }
            const std::size_t from = c.scanned > 3 ? c.scanned - 3 : 0;
            if (c.buffer.find("\r\n\r\n", from) == std::string::npos &&
                c.buffer.size() < limits.maxHeadBytes) {
                c.scanned = c.buffer.size();
                return c.peerClosed ? Next::drop : Next::keep;
            }
            RequestHead head = RequestHead::read(c.buffer, limits);
            c.scanned = c.buffer.size();
            if (head.verdict == RequestHead::Verdict::incomplete)
                return c.peerClosed ? Next::drop : Next::keep;
            if (head.verdict == RequestHead::Verdict::refused) {
                refuse(c, head.status, head.code, head.message);
                return Next::keep;
            }
            if (head.contentLength > 0 && !reserve(c, head.contentLength)) {
                refuse(c, 503, "busy", "the server is busy; try again");
                return Next::keep;
            }
            c.head = std::move(head);
            if (c.head->expectsContinue && c.buffer.size() < c.head->headLength + c.head->contentLength)
                sendNow(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
        }
        const std::size_t total = c.head->headLength + c.head->contentLength;
        if (c.buffer.size() < total)
            return c.peerClosed ? Next::drop : Next::keep;
        Job job;
        job.request = std::move(c.head->forwardedHead);
        job.request.append(c.buffer, c.head->headLength, c.head->contentLength);
        c.buffer.erase(0, total);
        c.head.reset();
        c.scanned = 0;
        c.started = false;
        job.connection = std::move(connection);
        {
            std::lock_guard lock(jobsMutex);
            jobs.push_back(std::move(job));
        }
        jobsReady.notify_one();
        return Next::dispatched;
    }

    void runFront()
    {
        std::vector<std::unique_ptr<Connection>> held;
        std::vector<pollfd> polled;
        while (!stopping) {
            {
                std::lock_guard lock(inboxMutex);
                for (auto &connection : inbox)
                    held.push_back(std::move(connection));
                inbox.clear();
            }
            polled.assign(1, pollfd{wakeFd, POLLIN, 0});
            Clock::time_point nearest = Clock::now() + std::chrono::seconds(1);
            for (const auto &connection : held) {
                polled.push_back(pollfd{connection->fd, POLLIN | POLLRDHUP, 0});
                nearest = std::min(nearest, connection->deadline);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - Clock::now());
            ::poll(polled.data(), polled.size(), int(std::clamp<long long>(wait.count() + 1, 0, 1000)));
            if (polled[0].revents & POLLIN) {
                std::uint64_t count = 0;
                (void)!::read(wakeFd, &count, sizeof count);
            }
            const Clock::time_point now = Clock::now();
            std::vector<std::unique_ptr<Connection>> kept;
            kept.reserve(held.size());
            for (std::size_t i = 0; i < held.size(); ++i) {
                auto &connection = held[i];
                bool ok = true;
                if (polled[i + 1].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))
                    ok = receive(*connection);
                const Next next = ok ? evaluate(connection, now) : Next::drop;
                if (next == Next::dispatched)
                    continue;
                if (next == Next::keep && now >= connection->deadline) {
                    // A started request that did not arrive in time is told so; an idle
                    // connection just closes.
                    if (connection->started && !connection->draining)
                        sendNow(connection->fd, refusalReply(408, "timeout", "the request came too slowly"));
                    drop(*connection);
                    continue;
                }
                if (next == Next::drop) {
                    drop(*connection);
                    continue;
                }
                kept.push_back(std::move(connection));
            }
            held = std::move(kept);
        }
        for (auto &connection : held)
            drop(*connection);
    }

    void runWorker()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(jobsMutex);
                jobsReady.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Connection &connection = *job.connection;
            const bool lastOne =
                ++connection.served >= limits.maxRequestsPerConnection || connection.peerClosed || stopping;
            RequestStream stream(connection, std::move(job.request), limits.writeTimeout);
            bool closedByClient = false;
            const bool ok = server.serve(stream, lastOne, closedByClient);
            release(connection);
            if (!ok || closedByClient || lastOne || stream.broken() || stopping) {
                drop(connection);
                continue;
            }
            connection.deadline = Clock::now() + limits.idleTimeout;
            hand(std::move(job.connection));
        }
    }

    GuardedHttpServer &server;
    const HttpLimits limits;
    const int wakeFd;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> openCount{0};
    std::mutex inboxMutex;
    std::vector<std::unique_ptr<Connection>> inbox;
    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<Job> jobs;
    std::mutex budgetMutex;
    std::size_t budgetUsed = 0;
    std::thread front;
    std::vector<std::thread> workers;
};

GuardedHttpServer::GuardedHttpServer(HttpLimits limits) : httpLimits(limits)
{
    set_payload_max_length(httpLimits.maxBodyBytes);
    // What the replies' Keep-Alive header announces; the gate enforces both.
    set_keep_alive_max_count(httpLimits.maxRequestsPerConnection);
    set_keep_alive_timeout(std::max<time_t>(1, time_t(httpLimits.idleTimeout.count() / 1000)));
    new_task_queue = [this] {
        auto *created = new ConnectionGate(*this);
        gate = created;
        return created;
    };
}

GuardedHttpServer::~GuardedHttpServer() = default;

void GuardedHttpServer::widenBacklog()
{
    const socket_t listening = svr_sock_;
    if (listening != INVALID_SOCKET)
        ::listen(listening, int(std::clamp<std::size_t>(httpLimits.maxConnections, 16, 4096)));
}

std::size_t GuardedHttpServer::openConnections() const
{
    ConnectionGate *current = gate;
    return current ? current->open() : 0;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    ConnectionGate *current = gate;
    if (!current) {
        ::close(sock);
        return false;
    }
    current->adopt(sock);
    return true;
}

bool GuardedHttpServer::serve(httplib::Stream &stream, bool closeConnection, bool &connectionClosed)
{
    return process_request(stream, closeConnection, connectionClosed, nullptr);
}
