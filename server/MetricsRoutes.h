#pragma once

#include <QJsonDocument>

#include <expected>
#include <functional>
#include <string>

class Server;

// Checks one metrics batch: the number of events it holds, or the error code for a 400 reply.
using MetricsValidator = std::function<std::expected<int, std::string>(const QJsonDocument &batch)>;

// Accepts any JSON object, counting the entries of its "events" list when it has one.
std::expected<int, std::string> acceptAnyMetricsBatch(const QJsonDocument &batch);

// "POST v1/metrics": checks the bearer and the batch, logs one line, answers 204.
void registerMetricsRoutes(Server &server, MetricsValidator validator = acceptAnyMetricsBatch);
