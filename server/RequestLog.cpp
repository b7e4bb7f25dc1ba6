#include "server/RequestLog.h"

#include <httplib.h>

#include <QJsonObject>

#include <strings.h>

void RequestLog::record(const httplib::Request &request)
{
    Entry entry{request.method, request.path, {}};
    for (const auto &[name, value] : request.headers) {
        // The server's own notes about the connection are not what the client sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        const bool secret = strcasecmp(name.c_str(), "Authorization") == 0;
        entry.headers.emplace_back(name, secret ? std::string("<redacted>") : value);
    }
    std::lock_guard lock(mutex);
    log.push_back(std::move(entry));
}

std::vector<RequestLog::Entry> RequestLog::entries() const
{
    std::lock_guard lock(mutex);
    return log;
}

QJsonArray RequestLog::toJson() const
{
    QJsonArray array;
    for (const Entry &entry : entries()) {
        QJsonArray headers;
        for (const auto &[name, value] : entry.headers)
            headers.append(QJsonArray{QString::fromStdString(name), QString::fromStdString(value)});
        array.append(QJsonObject{{"method", QString::fromStdString(entry.method)},
                                 {"path", QString::fromStdString(entry.path)},
                                 {"headers", headers}});
    }
    return array;
}
