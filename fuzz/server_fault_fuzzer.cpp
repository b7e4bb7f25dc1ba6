// Feeds arbitrary text as a fault name (the X-Tovrik-Fault header or --fault). None may crash;
// a status fault is an error status, never 200.
// fuzz-links: TovrikServerLib
#include "server/Faults.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto fault = Fault::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    if (fault && fault->kind == Fault::Kind::status &&
        (fault->status < 100 || fault->status > 599 || fault->status == 200))
        std::abort();
    if (fault && fault->kind == Fault::Kind::errorEvent && (!fault->code || fault->code->empty()))
        std::abort();
    return 0;
}
