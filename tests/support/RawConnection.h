#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

// A plain TCP connection to a loopback port, for tests that must send what no well-behaved HTTP
// client would: partial heads, chunked or oversized bodies, thousands of headers, or nothing.
class RawConnection
{
public:
    // From `source`, a loopback address of 127.0.0.0/8 such as "127.0.0.2", when given: the
    // server sees another client.
    explicit RawConnection(int port, const char *source = nullptr)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (source) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &local.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
                ::close(fd);
                fd = -1;
                return;
            }
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    RawConnection(RawConnection &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
    RawConnection &operator=(RawConnection &&other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~RawConnection()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool connected() const { return fd >= 0; }

    // False when the server closed or reset the connection before all of it was sent.
    bool send(const std::string &bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

    // What arrives until the server closes the connection, `needle` has arrived, or `timeout`
    // passes.
    std::string receive(std::chrono::milliseconds timeout, const std::string &needle = {})
    {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (!needle.empty() && received.find(needle) != std::string::npos)
                return received;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return received;
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, int(left.count())) <= 0)
                continue;
            char chunk[16384];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                closedByServer = true;
                return received;
            }
            received.append(chunk, std::size_t(n));
        }
    }

    // The status of the first reply in `reply` ("HTTP/1.1 413 ..."), or 0.
    static int statusOf(const std::string &reply)
    {
        if (reply.compare(0, 9, "HTTP/1.1 ") != 0 || reply.size() < 12)
            return 0;
        return std::stoi(reply.substr(9, 3));
    }

    bool closedByServer = false;

private:
    int fd = -1;
};
