#include "server/http/ConnectionGate.h"

#include "server/http/GuardedHttpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

using namespace gate;

ConnectionGate::ConnectionGate(GuardedHttpServer &server)
    : server(server), limits(server.limits()), wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      epollFd(::epoll_create1(EPOLL_CLOEXEC))
{
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.fd = wakeFd;
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &wakeEvent);
    front = std::thread([this] { runFront(); });
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits.workers); ++i)
        workers.emplace_back([this] { runWorker(); });
}

ConnectionGate::~ConnectionGate()
{
    shutdown();
    ::close(wakeFd);
    ::close(epollFd);
}

void ConnectionGate::shutdown()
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
    for (auto &connection : arrivals)
        ::close(connection->fd);
    arrivals.clear();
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
    length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        addressOf(address, connection->localAddress, connection->localPort);
    {
        std::lock_guard lock(inboxMutex);
        arrivals.push_back(std::move(connection));
    }
    wake();
}

void ConnectionGate::wake()
{
    const std::uint64_t one = 1;
    (void)!::write(wakeFd, &one, sizeof one);
}

void ConnectionGate::hand(std::unique_ptr<Connection> connection)
{
    {
        std::lock_guard lock(inboxMutex);
        inbox.push_back(std::move(connection));
    }
    wake();
}

void ConnectionGate::takeInbox()
{
    Queue returned, arrived;
    {
        std::lock_guard lock(inboxMutex);
        returned.swap(inbox);
        arrived.swap(arrivals);
    }
    for (auto &connection : returned) {
        if (connection->reply && !connection->woken)
            beginReply(*connection);
        hold(std::move(connection));
    }
    for (auto &connection : arrived)
        admit(std::move(connection));
}

// Decided on this thread, which alone holds the idle connections that may make room.
void ConnectionGate::admit(std::unique_ptr<Connection> connection)
{
    const char *refusal = nullptr;
    const bool shared = std::find(limits.sharedAddresses.begin(), limits.sharedAddresses.end(),
                                  connection->remoteAddress) != limits.sharedAddresses.end();
    if (!shared && connectionsFrom(connection->remoteAddress) >= limits.maxConnectionsPerAddress &&
        !closeIdle(&connection->remoteAddress))
        refusal = "too many connections from this address";
    else if (openCount >= limits.maxConnections && !closeIdle(nullptr))
        refusal = "the server has too many connections";
    if (refusal) {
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
    connection->id = ++lastId;
    connection->deadline = Clock::now() + limits.idleTimeout;
    hold(std::move(connection));
}

void ConnectionGate::hold(std::unique_ptr<Connection> connection)
{
    watch(*connection);
    const int fd = connection->fd;
    held[fd] = std::move(connection);
}

// Closes the connection that has been idle longest (of `address`, when given); false when none is
// idle.
bool ConnectionGate::closeIdle(const std::string *address)
{
    auto oldest = held.end();
    for (auto it = held.begin(); it != held.end(); ++it) {
        const Connection &c = *it->second;
        if (!c.idle() || (address && c.remoteAddress != *address))
            continue;
        if (oldest == held.end() || c.deadline < oldest->second->deadline)
            oldest = it;
    }
    if (oldest == held.end())
        return false;
    drop(*oldest->second);
    held.erase(oldest);
    return true;
}

std::size_t ConnectionGate::connectionsFrom(const std::string &address)
{
    std::lock_guard lock(addressesMutex);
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
    if (found != perAddress.end() && --found->second == 0)
        perAddress.erase(found);
}

void ConnectionGate::release(Connection &connection)
{
    std::lock_guard lock(budgetMutex);
    budgetUsed -= std::exchange(connection.reserved, 0);
}

bool ConnectionGate::reserve(Connection &connection, std::size_t bytes)
{
    std::lock_guard lock(budgetMutex);
    if (budgetUsed + bytes > limits.bodyBudgetBytes)
        return false;
    budgetUsed += bytes;
    connection.reserved = bytes;
    return true;
}

void ConnectionGate::refuse(Connection &connection, int status, const std::string &code,
                            const std::string &message)
{
    sendNow(connection.fd, refusalReply(status, code, message));
    ::shutdown(connection.fd, SHUT_WR);
    release(connection);
    connection.buffer = {};
    connection.head.reset();
    connection.draining = true;
    connection.deadline = Clock::now() + drainTime;
}
