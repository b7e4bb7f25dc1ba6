#include "server/http/GateConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gate {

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

namespace {

const char *reasonOf(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
    }
}

} // namespace

std::string refusalReply(int status, const std::string &code, const std::string &message)
{
    const std::string body = R"({"error":{"code":")" + code + R"(","message":")" + message + "\"}}";
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string replyHead(const DeferredReply::Head &head, bool closeAfter, const HttpLimits &limits)
{
    std::string out = "HTTP/1.1 " + std::to_string(head.status) + " " + reasonOf(head.status) + "\r\n";
    for (const auto &[name, value] : head.headers)
        out += name + ": " + value + "\r\n";
    if (head.wholeBody)
        out += "Content-Length: " + std::to_string(head.wholeBody->size()) + "\r\n";
    else
        out += "Transfer-Encoding: chunked\r\n";
    // The same announcement cpp-httplib makes for the replies it writes itself.
    if (closeAfter)
        out += "Connection: close\r\n";
    else
        out += "Keep-Alive: timeout=" +
               std::to_string(std::max<long long>(1, limits.idleTimeout.count() / 1000)) +
               ", max=" + std::to_string(limits.maxRequestsPerConnection) + "\r\n";
    out += "\r\n";
    if (head.wholeBody)
        out += *head.wholeBody;
    return out;
}

void appendChunk(std::string &out, std::string_view data)
{
    if (data.empty())
        return; // an empty chunk would end the body
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    out += size;
    out += data;
    out += "\r\n";
}

void sendNow(int fd, const std::string &bytes)
{
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool clientPresent(int fd)
{
    pollfd probe{fd, POLLRDHUP, 0};
    if (::poll(&probe, 1, 0) < 0)
        return true;
    return (probe.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

ssize_t RequestStream::read(char *ptr, size_t size)
{
    const std::size_t count = std::min(size, request.size() - position);
    std::memcpy(ptr, request.data() + position, count);
    position += count;
    return ssize_t(count);
}

ssize_t RequestStream::write(const char *ptr, size_t size)
{
    if (discarding)
        return ssize_t(size);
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

void RequestStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    ip = connection.remoteAddress;
    port = connection.remotePort;
}

void RequestStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    ip = connection.localAddress;
    port = connection.localPort;
}

} // namespace gate
