/*
 * Keeps a bounded history of requests that several threads may write and read. Each entry is
 * built, redacted and cut before the lock is taken, so the mutex guards only the deque. Readers
 * work on a copy.
 */
#include "server/RequestLog.h"

#include <httplib.h>

#include <QJsonObject>

#include <strings.h>

bool RequestLog::isCredentialHeader(const std::string &name)
{
    static const char *const names[] = {"Authorization",  "Proxy-Authorization", "Cookie",    "Set-Cookie",
                                        "Cookie2",        "Set-Cookie2",         "X-Api-Key", "X-Auth-Token",
                                        "X-Access-Token", "X-CSRF-Token"};
    // Header names are case-insensitive in HTTP, so "cookie" must be caught as well as "Cookie".
    for (const char *credential : names) {
        if (strcasecmp(name.c_str(), credential) == 0)
            return true;
    }
    return false;
}

void RequestLog::record(const httplib::Request &request)
{
    Entry entry{request.method, request.path.substr(0, 2048), {}};
    std::size_t kept = 0;
    for (const auto &[name, value] : request.headers) {
        // The server's own notes about the connection are not what the client sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        std::string shown = isCredentialHeader(name) ? std::string("<redacted>") : value;
        // The size counted is that of the shown text, so a redacted value costs 10 bytes whatever
        // its real length. With 8000 bytes kept, a header of 210 would make 8210, over 8192: the
        // marker is added and later headers are left out, even small ones.
        if (kept + name.size() + shown.size() > maxHeaderBytes) {
            entry.headers.emplace_back("...", "more headers left out");
            break;
        }
        kept += name.size() + shown.size();
        entry.headers.emplace_back(name, std::move(shown));
    }
    std::lock_guard lock(mutex);
    log.push_back(std::move(entry));
    // The oldest entries go first.
    while (log.size() > maxEntries)
        log.pop_front();
}

std::vector<RequestLog::Entry> RequestLog::entries() const
{
    std::lock_guard lock(mutex);
    return {log.begin(), log.end()};
}

QJsonArray RequestLog::toJson() const
{
    QJsonArray array;
    // entries() takes the mutex itself, so it must not be held here.
    for (const Entry &entry : entries()) {
        QJsonArray headers;
        // Name and value pairs in an array keep repeated headers, which an object would merge.
        for (const auto &[name, value] : entry.headers)
            headers.append(QJsonArray{QString::fromStdString(name), QString::fromStdString(value)});
        array.append(QJsonObject{{"method", QString::fromStdString(entry.method)},
                                 {"path", QString::fromStdString(entry.path)},
                                 {"headers", headers}});
    }
    return array;
}
