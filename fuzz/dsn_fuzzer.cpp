// Feeds arbitrary text to the crash-report address check. Whatever it accepts must be https,
// without a password, on a host inside the build's ingest domain.
#include "TovrikCore/crash/SentryConfig.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QUrl> dsn = SentryConfig::dsn(value);
    if (!dsn)
        return 0;
    const QString host = dsn->host();
    const QString domain = SentryConfig::ingestDomain();
    if (dsn->scheme() != QLatin1String("https") || !dsn->password().isEmpty() ||
        !(host == domain || host.endsWith(QLatin1Char('.') + domain)))
        std::abort();
    return 0;
}
