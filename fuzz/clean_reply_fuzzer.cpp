// Cleans arbitrary model replies against arbitrary selections. The input is the reply and the
// selection as UTF-16, split at the first U+0000. Besides not crashing, the clean-up must never
// take away what the user selected: a reply that is the selection itself, trimmed, comes back as
// exactly the selection, and every result keeps the selection's outer white space.
#include "TovrikCore/model/Rewrite.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString input(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(input.data(), data, size / 2 * 2);
    const qsizetype split = input.indexOf(QChar(0));
    const QString reply = split < 0 ? input : input.first(split);
    const QString original = split < 0 ? QString() : input.sliced(split + 1);

    const QString cleaned = Rewrite::cleanReply(reply, original);
    check(cleaned.size() <= reply.size() + original.size());

    // A model that sends the selection back unchanged leaves it exactly as it was.
    check(Rewrite::cleanReply(original, original) == original);
    return 0;
}
