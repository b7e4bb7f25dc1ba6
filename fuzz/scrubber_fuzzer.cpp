// Feeds arbitrary text to the crash-report scrubber, as thread names, exception values and paths
// of a crashed run reach it. No input may break it, and no bearer credential may survive it.
// fuzz-core-sources: TovrikCore/crash/SentryScrubber.cpp TovrikCore/crash/IcuRegex.cpp
#include "TovrikCore/crash/IcuRegex.h"
#include "TovrikCore/crash/SentryScrubber.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks UTF-8 as a record is read, or raw UTF-16 with lone surrogates and all.
    QString text;
    if (data[0] & 1) {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    } else {
        text = QString(qsizetype((size - 1) / 2), Qt::Uninitialized);
        std::memcpy(text.data(), data + 1, (size - 1) / 2 * 2);
    }
    const QString scrubbed = SentryScrubber::scrub(text);
    if (IcuRegex::search(*SentryScrubber::rules().front().pattern, scrubbed))
        std::abort();
    return 0;
}
