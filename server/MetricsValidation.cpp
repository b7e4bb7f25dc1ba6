/*
 * Serialises the parsed batch again, because the decoder works on JSON bytes, and counts the
 * events it decoded.
 */
#include "server/MetricsValidation.h"

#include "TovrikCore/metrics/ClientMetricsBatch.h"

std::expected<int, std::string> validateMetricsBatch(const QJsonDocument &batch)
{
    const auto decoded = ClientMetricsBatch::decode(batch.toJson(QJsonDocument::Compact));
    if (!decoded)
        return std::unexpected(std::string("invalid_batch"));
    return int(decoded->events.size());
}
