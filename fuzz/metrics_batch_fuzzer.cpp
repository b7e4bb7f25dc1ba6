// Feeds arbitrary bytes to the metrics batch decoder, which the server runs on what any token
// holder sends. None may crash; a batch that decodes has at most the allowed events and reads
// back the same from its own encoding.
// fuzz-links: TovrikServerLib
#include "TovrikCore/metrics/ClientMetricsBatch.h"
#include "server/MetricsValidation.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto batch = ClientMetricsBatch::decode(json);
    if (batch) {
        const auto again = ClientMetricsBatch::decode(batch->encode());
        if (!again || again->encode() != batch->encode())
            std::abort();
    }
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const auto accepted = validateMetricsBatch(document);
    if (accepted && (*accepted < 0 || *accepted > ClientMetricsBatch::maxEvents))
        std::abort();
    return 0;
}
