/*
 * Moves client connections between threads and keeps the counts that limit them. adopt() runs on
 * the accepting thread and queues a socket for the front its address hashes to; that front's
 * thread empties the queue in takeInbox(), then admits or refuses each arrival. hand() brings
 * connections back through a second queue. A unique_ptr gives each connection one owner at a time,
 * so only the queues, the counts and the body budget need locks or atomics. What admit() counts,
 * drop() must uncount exactly once.
 */
#include "server/http/ConnectionGate.h"

#include "server/http/GuardedHttpServer.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

using namespace gate;

ConnectionGate::Front::Front()
    : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), epollFd(::epoll_create1(EPOLL_CLOEXEC))
{
    // With the eventfd in the epoll set, a write to it ends a wait on epollFd just as socket
    // traffic does.
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.fd = wakeFd;
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &wakeEvent);
}

ConnectionGate::Front::~Front()
{
    ::close(wakeFd);
    ::close(epollFd);
}

ConnectionGate::ConnectionGate(GuardedHttpServer &server) : server(server), limits(server.limits())
{
    // At least one front, since adopt() takes a remainder by their number. All are made before any
    // thread starts, because the threads use the vector and it must not grow under them.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits.frontThreads); ++i)
        fronts.push_back(std::make_unique<Front>());
    // The lambda refers to the Front itself, not to the loop's pointer, which is gone after each
    // round.
    for (auto &front : fronts)
        front->thread = std::thread([this, &front = *front] { runFront(front); });
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits.workers); ++i)
        workers.emplace_back([this] { runWorker(); });
}

ConnectionGate::~ConnectionGate()
{
    // Joins the threads before the members they use are destroyed; does nothing when shutdown()
    // has already run.
    shutdown();
}

void ConnectionGate::shutdown()
{
    // The exchange lets only the first caller through, so no thread is joined twice.
    if (stopping.exchange(true))
        return;
    server.gate = nullptr;
    for (auto &front : fronts) {
        wake(*front);
        front->thread.join();
    }
    jobsReady.notify_all();
    for (std::thread &worker : workers)
        worker.join();
    // With every thread joined, what is still queued has no other owner. Inbox connections were
    // admitted and go through drop() to be uncounted; arrivals never were, so closing the
    // descriptor is enough.
    for (auto &front : fronts) {
        std::lock_guard lock(front->inboxMutex);
        for (auto &connection : front->inbox)
            drop(*connection);
        front->inbox.clear();
        for (auto &connection : front->arrivals)
            ::close(connection->fd);
        front->arrivals.clear();
    }
}

void ConnectionGate::adopt(int fd)
{
    if (stopping) {
        sendNow(fd, refusalReply(503, "busy", "the server is stopping"));
        ::close(fd);
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        addressOf(address, connection->remoteAddress, connection->remotePort);
    // getpeername() stored the address's real size here, so the full size has to be set again for
    // the next call.
    length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        addressOf(address, connection->localAddress, connection->localPort);
    // The same address always gives the same front, which admit() relies on to find all of that
    // address's idle connections: a hash of 10 with 4 fronts gives front 2.
    connection->front = std::hash<std::string>()(connection->remoteAddress) % fronts.size();
    Front &front = *fronts[connection->front];
    {
        std::lock_guard lock(front.inboxMutex);
        front.arrivals.push_back(std::move(connection));
    }
    wake(front);
}

void ConnectionGate::wake(Front &front)
{
    // An eventfd takes exactly eight bytes and adds them to its counter, so several wakes may
    // merge into one and the reader must empty the queues. A write fails as full only when the
    // descriptor is readable already, hence the ignored result.
    const std::uint64_t one = 1;
    (void)!::write(front.wakeFd, &one, sizeof one);
}

void ConnectionGate::hand(std::unique_ptr<Connection> connection)
{
    // Looked up before the move below, which leaves `connection` null.
    Front &front = *fronts[connection->front];
    {
        std::lock_guard lock(front.inboxMutex);
        front.inbox.push_back(std::move(connection));
    }
    wake(front);
}

void ConnectionGate::takeInbox(Front &front)
{
    // The queues are swapped out under the lock and worked through without it, so the accepting
    // thread and the workers do not wait for socket writes.
    Queue returned, arrived;
    {
        std::lock_guard lock(front.inboxMutex);
        returned.swap(front.inbox);
        arrived.swap(front.arrivals);
    }
    // Returned connections are held before arrivals are admitted, so those that are idle can be
    // closed to make room.
    for (auto &connection : returned) {
        if (connection->reply && !connection->woken)
            beginReply(*connection);
        hold(front, std::move(connection));
    }
    for (auto &connection : arrived)
        admit(front, std::move(connection));
}

// Decided on the front thread, which alone holds the idle connections that may make room: all of
// the address's, and at the total cap its own share of everyone's.
void ConnectionGate::admit(Front &front, std::unique_ptr<Connection> connection)
{
    const char *refusal = nullptr;
    // Shared addresses skip the limit per address, but the total cap still holds for them.
    const bool shared = std::find(limits.sharedAddresses.begin(), limits.sharedAddresses.end(),
                                  connection->remoteAddress) != limits.sharedAddresses.end();
    // closeIdle() runs only when a limit is reached. With a limit of 8 and 8 open, one idle
    // connection is closed, the new one becomes the eighth, and the total is then tested against
    // the lowered count.
    if (!shared && connectionsFrom(connection->remoteAddress) >= limits.maxConnectionsPerAddress &&
        !closeIdle(front, &connection->remoteAddress))
        refusal = "too many connections from this address";
    else if (openCount >= limits.maxConnections && !closeIdle(front, nullptr))
        refusal = "the server has too many connections";
    if (refusal) {
        // Not yet counted, so it is closed directly; drop() would take one off counts it was never
        // added to.
        sendNow(connection->fd, refusalReply(503, "busy", refusal));
        ::shutdown(connection->fd, SHUT_RDWR);
        ::close(connection->fd);
        return;
    }
    ++openCount;
    {
        std::lock_guard lock(addressesMutex);
        ++perAddress[connection->remoteAddress];
    }
    // Descriptors are reused after a close, so the id is what tells a new connection from an
    // earlier one on the same number.
    connection->id = ++front.lastId;
    connection->deadline = Clock::now() + limits.idleTimeout;
    hold(front, std::move(connection));
}

void ConnectionGate::hold(Front &front, std::unique_ptr<Connection> connection)
{
    watch(*connection);
    const int fd = connection->fd;
    front.held[fd] = std::move(connection);
}

// Closes the connection that has been idle longest (of `address`, when given); false when none is
// idle.
bool ConnectionGate::closeIdle(Front &front, const std::string *address)
{
    auto &held = front.held;
    auto oldest = held.end();
    for (auto it = held.begin(); it != held.end(); ++it) {
        const Connection &c = *it->second;
        if (!c.idle() || (address && c.remoteAddress != *address))
            continue;
        // admit() sets the deadline a fixed time ahead, so the earliest deadline marks the longest
        // idle.
        if (oldest == held.end() || c.deadline < oldest->second->deadline)
            oldest = it;
    }
    if (oldest == held.end())
        return false;
    // Dropped before the erase, which destroys the connection.
    drop(*oldest->second);
    held.erase(oldest);
    return true;
}

std::size_t ConnectionGate::connectionsFrom(const std::string &address)
{
    std::lock_guard lock(addressesMutex);
    // find() adds no entry for an unknown address, as operator[] would.
    const auto found = perAddress.find(address);
    return found == perAddress.end() ? 0 : found->second;
}

void ConnectionGate::drop(Connection &connection)
{
    if (connection.reply) {
        connection.reply->abandon(stopping);
        connection.reply.reset();
    }
    release(connection);
    ::shutdown(connection.fd, SHUT_RDWR);
    ::close(connection.fd);
    --openCount;
    std::lock_guard lock(addressesMutex);
    const auto found = perAddress.find(connection.remoteAddress);
    // The entry goes with the address's last connection, so the map does not grow with every
    // client ever seen.
    if (found != perAddress.end() && --found->second == 0)
        perAddress.erase(found);
}

void ConnectionGate::release(Connection &connection)
{
    std::lock_guard lock(budgetMutex);
    // The exchange leaves zero behind, so releasing again is harmless: refuse() releases, and so
    // does the later drop().
    budgetUsed -= std::exchange(connection.reserved, 0);
}

bool ConnectionGate::reserve(Connection &connection, std::size_t bytes)
{
    // Test and addition share one lock, so two threads cannot both take the last bytes. With a
    // budget of 100 and 80 used, 20 still fit and 21 do not.
    std::lock_guard lock(budgetMutex);
    if (budgetUsed + bytes > limits.bodyBudgetBytes)
        return false;
    budgetUsed += bytes;
    // This overwrites rather than adds, so the connection must hold no reservation when it comes
    // here.
    connection.reserved = bytes;
    return true;
}

void ConnectionGate::refuse(Connection &connection, int status, const std::string &code,
                            const std::string &message)
{
    // Only the sending side is closed after the reply. Closing a socket with unread input can
    // reset the connection and lose the reply before the client reads it.
    sendNow(connection.fd, refusalReply(status, code, message));
    ::shutdown(connection.fd, SHUT_WR);
    release(connection);
    connection.buffer = {};
    connection.head.reset();
    // The connection stays open and counted while its remaining input drains; the new deadline
    // bounds how long that may take.
    connection.draining = true;
    connection.deadline = Clock::now() + drainTime;
}
