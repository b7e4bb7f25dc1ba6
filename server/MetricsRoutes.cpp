/*
 * Takes each metrics post through the bearer check, the JSON parser and the validator in that
 * order, and the first to refuse ends the request. Only the event count of an accepted batch is
 * logged.
 */
#include "server/MetricsRoutes.h"

#include "server/Server.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

std::expected<int, std::string> acceptAnyMetricsBatch(const QJsonDocument &batch)
{
    // Arrays and empty documents are refused, but an object whose "events" is missing or not a
    // list counts as 0 events.
    if (!batch.isObject())
        return std::unexpected(std::string("invalid_json"));
    return int(batch.object().value("events").toArray().size());
}

void registerMetricsRoutes(Server &server, MetricsValidator validator)
{
    // The handler keeps a reference to the server, which must outlive it, and its own copy of the
    // validator.
    server.http().Post("/v1/metrics", [&server, validator](const httplib::Request &request,
                                                           httplib::Response &response) {
        if (!server.requireBearer(request, response))
            return;
        QJsonParseError error{};
        const QJsonDocument batch = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
        const std::expected<int, std::string> events = error.error == QJsonParseError::NoError
                                                           ? validator(batch)
                                                           : std::unexpected(std::string("invalid_json"));
        if (!events)
            return Server::sendError(response, 400, events.error(), "the metrics batch was refused");
        std::fprintf(stderr, "metrics: a batch of %d events\n", *events);
        response.status = 204;
    });
}
