/*
 * Reads the build's settings from a JSON file into a variant map. load() chooses the path and
 * hands the bytes to fromJson; failures end in an empty map and a warning, not an error for the
 * caller. text() then reads single entries.
 */
#include "TovrikCore/app/InfoDictionary.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInfo, "app.tovrik.Tovrik.info")

namespace Info {

InfoDictionary fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object().toVariantMap();
}

InfoDictionary load()
{
    QString path = qEnvironmentVariable("TOVRIK_INFO");
    // A variable set to empty text counts as unset and leads to the compiled-in file.
    const bool fromEnvironment = !path.isEmpty();
    if (!fromEnvironment)
        path = QStringLiteral(":/app.tovrik.Tovrik/Info.json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Only the file's name is logged: the dictionary itself may hold a token.
        qCWarning(lcInfo) << "cannot read the Info dictionary" << path;
        return {};
    }
    InfoDictionary info = fromJson(file.readAll());
    if (info.isEmpty())
        qCWarning(lcInfo) << "the Info dictionary is not a JSON object" << path;
    return info;
}

std::optional<QString> text(const InfoDictionary &info, const QString &key)
{
    const auto it = info.constFind(key);
    // The type is tested before toString(), which would otherwise turn a number such as 3 into
    // "3".
    if (it == info.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace Info
