// The gate's two kinds of thread: the front threads, which read requests and write deferred
// replies for their share of the connections, and the workers, which run the handlers.
#include "server/http/ConnectionGate.h"

#include "server/http/GuardedHttpServer.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

using namespace gate;

namespace {

// Time-outs and the replies' own limits are looked at this often, across all connections.
constexpr auto sweepInterval = std::chrono::milliseconds(50);
// A deferred reply is asked this often even without a wake, for limits of its own (a stall's end).
constexpr auto recheckInterval = std::chrono::milliseconds(250);
// A deferred reply is not asked for more while this much of it waits for a slow reader.
constexpr std::size_t outboundBound = 64 * 1024;

// The request a worker is serving, so that its handler can defer the reply.
struct WorkerTurn
{
    RequestStream *stream = nullptr;
    std::shared_ptr<DeferredReply> deferred;
    bool closeRequested = false;
};
thread_local WorkerTurn *currentTurn = nullptr;

std::size_t pending(const Connection &connection)
{
    return connection.outbound.size() - connection.outboundSent;
}

// Sends what the socket takes now; false when the connection failed.
bool flush(Connection &connection)
{
    while (pending(connection) > 0) {
        const ssize_t n = ::send(connection.fd, connection.outbound.data() + connection.outboundSent,
                                 pending(connection), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            connection.outboundSent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false;
    }
    if (connection.outboundSent == connection.outbound.size()) {
        connection.outbound.clear();
        connection.outboundSent = 0;
    } else if (connection.outboundSent > outboundBound) {
        connection.outbound.erase(0, connection.outboundSent);
        connection.outboundSent = 0;
    }
    return true;
}

std::uint32_t eventsFor(const Connection &connection)
{
    if (!connection.reply)
        return EPOLLIN | EPOLLRDHUP;
    // While a reply is under way the next request may already arrive; it waits in the socket.
    return EPOLLRDHUP | (pending(connection) > 0 ? std::uint32_t(EPOLLOUT) : 0u);
}

Clock::time_point nextTimeOf(const Connection &connection)
{
    if (!connection.reply)
        return connection.deadline;
    return pending(connection) > 0 ? std::min(connection.recheck, connection.deadline) : connection.recheck;
}

} // namespace

bool ConnectionGate::defer(const httplib::Request &request, std::shared_ptr<DeferredReply> reply)
{
    if (!currentTurn || currentTurn->deferred)
        return false;
    currentTurn->deferred = std::move(reply);
    currentTurn->closeRequested = request.get_header_value("Connection") == "close";
    currentTurn->stream->discardWrites();
    return true;
}

bool ConnectionGate::deferredOnThisThread()
{
    return currentTurn && currentTurn->deferred;
}

// Takes what the socket holds, never more than the request being read may still need.
// False when the connection failed.
bool ConnectionGate::receive(Connection &connection)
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
            // Less than asked: the socket is empty for now, and the epoll set tells when it is not.
            if (std::size_t(n) < want)
                return true;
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

ConnectionGate::Next ConnectionGate::evaluate(std::unique_ptr<Connection> &connection, Clock::time_point now)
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
        if (c.buffer.find("\r\n\r\n", from) == std::string::npos && c.buffer.size() < limits.maxHeadBytes) {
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
    unwatch(c); // a worker has it now
    job.connection = std::move(connection);
    {
        std::lock_guard lock(jobsMutex);
        jobs.push_back(std::move(job));
    }
    jobsReady.notify_one();
    return Next::dispatched;
}

void ConnectionGate::beginReply(Connection &connection)
{
    connection.woken = std::make_shared<std::atomic<bool>>(true); // it may hold something already
    connection.recheck = Clock::now();
    Front &front = *fronts[connection.front];
    connection.reply->start([&front, woken = connection.woken, fd = connection.fd, id = connection.id] {
        woken->store(true);
        {
            std::lock_guard lock(front.wokenMutex);
            front.wokenReplies.emplace_back(fd, id);
        }
        wake(front);
    });
    std::lock_guard lock(front.wokenMutex);
    front.wokenReplies.emplace_back(connection.fd, connection.id); // a first pull gives the head at once
}

// Pulls what the deferred reply has and writes what the socket takes. False when the connection
// is to be closed; once the reply is out and the connection stays, it reads requests again.
bool ConnectionGate::stepReply(Connection &c, std::uint32_t revents, Clock::time_point now)
{
    if (revents & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        return false; // the client left: the reply is abandoned with the connection
    const std::size_t sentBefore = c.outboundSent;
    const std::size_t pendingBefore = pending(c);
    const bool woken = c.woken->exchange(false);
    if (!c.replyComplete && (woken || now >= c.recheck) && pending(c) < outboundBound) {
        c.recheck = now + recheckInterval;
        DeferredReply::Pulled pulled = c.reply->pull();
        using State = DeferredReply::Pulled::State;
        bool whole = false;
        if (pulled.head && !c.headSent) {
            c.outbound += replyHead(*pulled.head, c.closeAfter, limits);
            c.headSent = true;
            whole = pulled.head->wholeBody.has_value();
        }
        if (whole) {
            c.replyComplete = true;
        } else if (c.headSent) {
            appendChunk(c.outbound, pulled.body);
            if (pulled.state == State::finished)
                c.outbound += lastChunk;
            if (pulled.state != State::more)
                c.replyComplete = true;
            c.cutAfter = pulled.state == State::cut;
        } else if (pulled.state != State::more) {
            c.replyComplete = c.cutAfter = true; // ended before it had a head: nothing to say
        }
    }
    if (!flush(c))
        return false;
    if (pending(c) > 0) {
        // A reader that takes nothing for the write time-out is given up on.
        if (c.outboundSent != sentBefore || pendingBefore == 0)
            c.deadline = now + limits.writeTimeout;
        else if (now >= c.deadline)
            return false;
        return true;
    }
    if (!c.replyComplete)
        return true;
    if (c.cutAfter || c.closeAfter || stopping)
        return false;
    c.reply->abandon(false);
    c.reply.reset();
    c.woken.reset();
    c.headSent = c.replyComplete = false;
    c.deadline = now + limits.idleTimeout;
    return true;
}

void ConnectionGate::watch(Connection &connection)
{
    const std::uint32_t wanted = eventsFor(connection);
    if (wanted == connection.watched)
        return;
    epoll_event event{};
    event.events = wanted;
    event.data.fd = connection.fd;
    ::epoll_ctl(fronts[connection.front]->epollFd, connection.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD,
                connection.fd, &event);
    connection.watched = wanted;
}

void ConnectionGate::unwatch(Connection &connection)
{
    if (connection.watched)
        ::epoll_ctl(fronts[connection.front]->epollFd, EPOLL_CTL_DEL, connection.fd, nullptr);
    connection.watched = 0;
}

// One connection's turn: what its socket reported (`events`, none when a time or a wake brought
// it here), then its reply, its next request or its time-outs.
void ConnectionGate::process(Front &front, int fd, std::uint32_t events, Clock::time_point now)
{
    auto &held = front.held;
    const auto found = held.find(fd);
    if (found == held.end())
        return;
    std::unique_ptr<Connection> &connection = found->second;
    const auto forget = [&] {
        drop(*connection);
        held.erase(found);
    };
    if (connection->reply) {
        if (!stepReply(*connection, events, now))
            return forget();
        if (connection->reply)
            return watch(*connection);
        events = 0; // the reply is out: a request that came meanwhile is read next
    }
    bool ok = true;
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        ok = receive(*connection);
    const Next next = ok ? evaluate(connection, now) : Next::drop;
    if (next == Next::dispatched) {
        held.erase(found);
        return;
    }
    if (next == Next::keep && now >= connection->deadline) {
        // A started request that did not arrive in time is told so; an idle connection just closes.
        if (connection->started && !connection->draining)
            sendNow(connection->fd, refusalReply(408, "timeout", "the request came too slowly"));
        return forget();
    }
    if (next == Next::drop)
        return forget();
    watch(*connection);
}

// Waits on the epoll set, so a turn costs what is ready, not what is open; time-outs are swept
// at a coarse interval.
void ConnectionGate::runFront(Front &front)
{
    auto &held = front.held;
    std::vector<epoll_event> ready(1024);
    std::vector<std::pair<int, std::uint64_t>> woken;
    std::vector<int> due;
    Clock::time_point nextSweep = Clock::now();
    while (!stopping) {
        takeInbox(front);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextSweep - Clock::now());
        const int count = ::epoll_wait(front.epollFd, ready.data(), int(ready.size()),
                                       int(std::clamp<long long>(wait.count() + 1, 0, 1000)));
        Clock::time_point now = Clock::now();
        for (int i = 0; i < count; ++i) {
            if (ready[std::size_t(i)].data.fd == front.wakeFd) {
                std::uint64_t wakes = 0;
                (void)!::read(front.wakeFd, &wakes, sizeof wakes);
                continue;
            }
            process(front, ready[std::size_t(i)].data.fd, ready[std::size_t(i)].events, now);
        }
        {
            std::lock_guard lock(front.wokenMutex);
            woken.swap(front.wokenReplies);
        }
        for (const auto &[fd, id] : woken) {
            const auto found = held.find(fd);
            if (found != held.end() && found->second->id == id)
                process(front, fd, 0, now);
        }
        woken.clear();
        now = Clock::now();
        if (now < nextSweep)
            continue;
        nextSweep = now + sweepInterval;
        due.clear();
        for (const auto &[fd, connection] : held) {
            if (nextTimeOf(*connection) <= now)
                due.push_back(fd);
        }
        for (const int fd : due)
            process(front, fd, 0, now);
    }
    for (auto &[fd, connection] : held)
        drop(*connection);
    held.clear();
}

void ConnectionGate::runWorker()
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
        WorkerTurn turn{&stream, nullptr, false};
        currentTurn = &turn;
        bool closedByClient = false;
        const bool ok = server.serve(stream, lastOne, closedByClient);
        currentTurn = nullptr;
        release(connection);
        if (turn.deferred) {
            // The handler is done; the front thread writes the reply from here on.
            connection.reply = std::move(turn.deferred);
            connection.closeAfter = lastOne || closedByClient || turn.closeRequested;
            hand(std::move(job.connection));
            continue;
        }
        if (!ok || closedByClient || lastOne || stream.broken() || stopping) {
            drop(connection);
            continue;
        }
        connection.deadline = Clock::now() + limits.idleTimeout;
        hand(std::move(job.connection));
    }
}
