#pragma once

#include <QJsonArray>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}

// Every request the server saw, in arrival order, so that tests can check what a client sent
// (or that it sent nothing). The bearer token is never kept, nor the body.
class RequestLog
{
public:
    struct Entry
    {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers; // "Authorization" as "<redacted>"
    };

    void record(const httplib::Request &request);
    std::vector<Entry> entries() const;
    QJsonArray toJson() const;

private:
    mutable std::mutex mutex;
    std::vector<Entry> log;
};
