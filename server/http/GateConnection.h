#pragma once

#include "server/http/DeferredReply.h"
#include "server/http/HttpLimits.h"
#include "server/http/RequestHead.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The gate's view of one client connection, and the small pieces of HTTP it writes itself.
// Named rather than anonymous: the gate, a friend of the server, holds these.
namespace gate {

using Clock = std::chrono::steady_clock;

// How long a refused client may go on sending before the connection is closed: long enough for
// its reply to arrive before the close, and what it sends meanwhile is thrown away unread.
inline constexpr auto drainTime = std::chrono::milliseconds(1000);
inline constexpr std::size_t drainBytes = 1024 * 1024;

struct Connection
{
    int fd = -1;
    std::uint64_t id = 0;      // tells a connection from a later one on the same descriptor
    std::uint32_t watched = 0; // the events the front thread's epoll set waits for
    std::size_t front = 0;     // which front thread holds it between requests
    std::string buffer;        // what arrived of the next request(s)
    std::size_t scanned = 0;   // bytes of `buffer` already searched for the end of the head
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

    // A deferred reply the front thread is writing; what it has to send goes through `outbound`.
    std::shared_ptr<DeferredReply> reply;
    std::shared_ptr<std::atomic<bool>> woken; // the reply has something new
    std::string outbound;
    std::size_t outboundSent = 0;
    bool headSent = false;
    bool replyComplete = false; // nothing more will be pulled
    bool cutAfter = false;      // close once `outbound` is out, the body unfinished
    bool closeAfter = false;    // the last reply on this connection
    Clock::time_point recheck;  // when to pull again without a wake

    // No request under way and nothing of one received: what is closed first under pressure.
    bool idle() const { return !reply && !draining && !started && buffer.empty(); }
};

void addressOf(const sockaddr_storage &address, std::string &ip, int &port);

// The error body every endpoint uses, with "Connection: close". Code and message are the
// server's own words, never the client's, so they need no escaping.
std::string refusalReply(int status, const std::string &code, const std::string &message);

// The status line and headers of a deferred reply, with its framing: a length for a whole body,
// chunks otherwise; and whether the connection stays open after it.
std::string replyHead(const DeferredReply::Head &head, bool closeAfter, const HttpLimits &limits);
void appendChunk(std::string &out, std::string_view data);
inline constexpr std::string_view lastChunk = "0\r\n\r\n";

// For the gate's own short replies: what does not fit the socket at once is not waited for.
void sendNow(int fd, const std::string &bytes);

// False once the client has closed its side or the connection failed; a reply to it is moot.
bool clientPresent(int fd);

// One request, already read in full, as cpp-httplib reads it; the reply goes to the socket, or
// nowhere once the handler has deferred it to the front thread.
class RequestStream final : public httplib::Stream
{
public:
    RequestStream(const Connection &connection, std::string request, std::chrono::milliseconds writeTimeout)
        : connection(connection), request(std::move(request)), writeTimeout(writeTimeout)
    {
    }

    bool broken() const { return failed; }
    void discardWrites() { discarding = true; }

    bool is_readable() const override { return position < request.size(); }
    bool is_writable() const override { return !failed && clientPresent(connection.fd); }
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return connection.fd; }

private:
    const Connection &connection;
    std::string request;
    std::size_t position = 0;
    std::chrono::milliseconds writeTimeout;
    bool failed = false;
    bool discarding = false;
};

} // namespace gate
