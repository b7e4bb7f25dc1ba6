// Feeds arbitrary bytes to the code editors' copy JSON and the whole-line decision. None may
// crash; a decoded record decides the same when read again from its own JSON form.
#include "TovrikCore/pasteboard/LineCopy.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView json(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto decoded = LineCopy::EditorData::decode(json);
    if (decoded && decoded->isFromEmptySelection) {
        const QByteArray again =
            QJsonDocument(QJsonObject{{"isFromEmptySelection", *decoded->isFromEmptySelection}}).toJson();
        if (LineCopy::EditorData::decode(again) != decoded)
            std::abort();
    }
    const QString text = QString::fromUtf8(json);
    (void)LineCopy::isWholeLineCopy({QString(LineCopy::editorDataType)}, text);
    (void)LineCopy::isWholeLineCopy({text}, std::nullopt);
    return 0;
}
