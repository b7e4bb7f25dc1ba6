#include "server/http/GuardedHttpServer.h"

#include "server/http/ConnectionGate.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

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

bool GuardedHttpServer::deferReply(const httplib::Request &request, std::shared_ptr<DeferredReply> reply)
{
    return ConnectionGate::defer(request, std::move(reply));
}

bool GuardedHttpServer::replyDeferred()
{
    return ConnectionGate::deferredOnThisThread();
}
