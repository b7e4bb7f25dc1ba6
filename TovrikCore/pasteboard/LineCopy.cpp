/*
 * Settles whether a copy is an editor's automatic copy of the current line. A marker among the
 * clipboard's types is enough by itself; failing that, the editor's JSON is decoded, and only an
 * explicit true in it counts.
 */
#include "TovrikCore/pasteboard/LineCopy.h"

#include <QJsonDocument>
#include <QJsonObject>

const QSet<QString> &LineCopy::markerTypes()
{
    static const QSet<QString> markers = {
        QStringLiteral("MSDEVLineSelect"),
        QStringLiteral("VisualStudioEditorOperationsLineCutCopyClipboardTag"),
    };
    return markers;
}

std::optional<LineCopy::EditorData> LineCopy::EditorData::decode(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QLatin1String("isFromEmptySelection"));
    EditorData data;
    // A missing key or a null leaves the field empty and still decodes; a value such as 1 or
    // "true" fails the whole decode.
    if (value.isBool())
        data.isFromEmptySelection = value.toBool();
    else if (!value.isUndefined() && !value.isNull())
        return std::nullopt;
    return data;
}

bool LineCopy::isWholeLineCopy(const QStringList &pasteboardTypes, const std::optional<QString> &editorData)
{
    for (const QString &type : pasteboardTypes) {
        if (markerTypes().contains(type))
            return true;
    }
    if (!editorData || editorData->isEmpty() || !editorData->isValidUtf16())
        return false;
    const auto data = EditorData::decode(editorData->toUtf8());
    // An empty optional does not equal true, so {} is taken as a real selection.
    return data && data->isFromEmptySelection == true;
}
