// Feeds arbitrary bytes as the build's Info dictionary: its JSON, the server settings read from
// it and the version line. None may crash; a server URL that is accepted is one over which a
// token may travel.
#include "TovrikCore/app/AppVersion.h"
#include "TovrikCore/app/InfoDictionary.h"
#include "TovrikCore/model/TovrikServerModel.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    const InfoDictionary info = Info::fromJson(json);
    (void)Info::text(info, QStringLiteral("TovrikServerURL"));
    (void)AppVersion(info);
    const auto configuration = TovrikServerModel::Configuration::fromInfo(
        info, [](const QUrl &) { return std::shared_ptr<AccessTokenSource>(); });
    if (configuration && !TovrikServerModel::Configuration::isSafeServerURL(configuration->baseURL))
        std::abort();
    return 0;
}
