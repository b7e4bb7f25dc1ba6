// Feeds arbitrary bytes as a crash record left by an earlier run (a record may be cut short by
// the crash itself, or changed on disk). Reading it may not crash; an event read from it carries
// the id it was given.
// fuzz-links: CrashReports
#include "CrashReports/CrashClient.h"
#include "CrashReports/CrashEvent.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray record(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    const std::optional<CrashEvent> event = CrashClient::eventFromRecord(record, id);
    if (event && event->eventId != id)
        std::abort();
    return 0;
}
