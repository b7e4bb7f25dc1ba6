// Feeds arbitrary text to the crash-report scrubber, as thread names, exception values and paths
// of a crashed run reach it. No input may break it, and no bearer credential, web token,
// credential parameter or e-mail address may survive it.
#include "TovrikCore/crash/IcuRegex.h"
#include "TovrikCore/crash/SentryScrubber.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The rules for what identifies someone: a bearer credential, a web token, a credential in a query
// and an e-mail address. The rest only shorten home paths.
constexpr size_t credentialRules = 4;
constexpr size_t ruleCount = 8;

// The rules match inside ICU, which carries no coverage marks, so the fuzzer could not tell
// inputs that reach a rule from inputs that reach none. One branch of its own per rule tells it.
template<size_t Index> [[gnu::noinline]] void noteRule(const QString &text)
{
    static volatile int reached = 0;
    if (IcuRegex::search(*SentryScrubber::rules()[Index].pattern, text))
        reached = reached + 1;
}

template<size_t... Index> void noteRules(const QString &text, std::index_sequence<Index...>)
{
    (noteRule<Index>(text), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (SentryScrubber::rules().size() != ruleCount)
        std::abort(); // the rules changed: this fuzzer's list of them must follow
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
    noteRules(text, std::make_index_sequence<ruleCount>());
    const QString scrubbed = SentryScrubber::scrub(text);
    for (size_t i = 0; i < credentialRules; ++i) {
        if (IcuRegex::search(*SentryScrubber::rules()[i].pattern, scrubbed))
            std::abort();
    }
    return 0;
}
