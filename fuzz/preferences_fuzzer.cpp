// Feeds arbitrary bytes as the preferences file, as another program or a damaged disk may leave
// it. Decoding them and reading every preference from what they hold may not crash; bytes that
// are not one JSON object are refused with a reason, and anything refused leaves the defaults.
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/prefs/UserDefaults.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::expected<QJsonObject, QString> values = UserDefaults::decode(bytes);
    if (!values && values.error().isEmpty())
        std::abort();
    // Never written: no setter is called, and reading writes nothing back.
    static const QString path = QStringLiteral("/nonexistent/tovrik-fuzz/preferences.json");
    auto defaults = std::make_shared<UserDefaults>(path, values.value_or(QJsonObject()));
    Preferences preferences(defaults, Preferences::Locales{{QStringLiteral("en-US"), QStringLiteral("de")},
                                                           QStringLiteral("en_US")});
    const LanguagePair languages = preferences.languages();
    if (languages.currentPrimary == languages.currentSecondary)
        std::abort();
    (void)preferences.menu(TriggerSide::left);
    (void)preferences.menu(TriggerSide::right);
    return 0;
}
