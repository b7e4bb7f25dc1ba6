#pragma once

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Tells a whole-line copy from a real selection. Code editors copy the current line when nothing
// is selected; taking that line for the user's selection would rewrite text they never chose.
namespace LineCopy {

// Clipboard types whose mere presence marks a whole-line copy (Visual Studio and its relatives).
const QSet<QString> &markerTypes();

// The clipboard type, and the same-named entry of Chromium's custom data, that holds the code
// editors' JSON about the copy.
inline constexpr QLatin1StringView editorDataType{"vscode-editor-data"};

// The part of the editors' JSON we read; other keys are ignored.
struct EditorData
{
    std::optional<bool> isFromEmptySelection; // "isFromEmptySelection"

    // None when the text is not a JSON object or the key holds something other than a Bool or null.
    static std::optional<EditorData> decode(QByteArrayView json);

    friend bool operator==(const EditorData &, const EditorData &) = default;
};

// `editorData` is the JSON found under `editorDataType`, when there is any.
bool isWholeLineCopy(const QStringList &pasteboardTypes, const std::optional<QString> &editorData);

} // namespace LineCopy
