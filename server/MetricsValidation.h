#pragma once

#include <QJsonDocument>

#include <expected>
#include <string>

// The metrics intake's check: only a well-formed batch, as the client's own decoder defines it,
// is taken; anything else is answered 400 "invalid_batch". Gives the number of events.
std::expected<int, std::string> validateMetricsBatch(const QJsonDocument &batch);
