#pragma once

#include <QJsonArray>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}

// The latest requests the server saw, in arrival order, so that tests can check what a client
// sent (or that it sent nothing). Kept only in test mode. Never a credential (every header that
// carries one is kept as "<redacted>"), nor the body; and bounded, so a client cannot grow it.
class RequestLog
{
public:
    struct Entry
    {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    static constexpr std::size_t maxEntries = 1000;
    static constexpr std::size_t maxHeaderBytes = 8 * 1024; // of one entry's headers, names and values

    void record(const httplib::Request &request);
    std::vector<Entry> entries() const;
    QJsonArray toJson() const;

    // Authorization, Proxy-Authorization, Cookie, Set-Cookie and the like.
    static bool isCredentialHeader(const std::string &name);

private:
    mutable std::mutex mutex;
    std::deque<Entry> log;
};
