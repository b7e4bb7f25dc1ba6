// Feeds arbitrary bytes as the preferences file, as another program or a damaged disk may leave
// it. Loading it and reading every preference from it may not crash; a file that cannot be read
// is moved aside, never overwritten.
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/prefs/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tovrik-prefs-fuzz-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    auto defaults = std::make_shared<UserDefaults>(path);
    Preferences preferences(defaults, Preferences::Locales{{QStringLiteral("en-US"), QStringLiteral("de")},
                                                           QStringLiteral("en_US")});
    (void)preferences.languages();
    if (!defaults->setAsidePath().isEmpty()) {
        QFile aside(defaults->setAsidePath());
        if (!aside.open(QIODevice::ReadOnly) ||
            aside.readAll() != QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))
            std::abort();
    }
    // Everything written there goes, so each run starts from the same folder.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
    return 0;
}
