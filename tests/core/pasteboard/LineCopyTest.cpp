/*
 * Checks how a copy of a whole line, made with nothing selected, is told from a copy of a
 * selection. Each row gives the offered type names and the editor's own JSON text to one function
 * and compares its yes or no. Either source can give a yes, and unusable JSON gives a no.
 */
#include "TovrikCore/pasteboard/LineCopy.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LineCopyCase
{
    const char *name;
    QStringList types;
    // No value means the clipboard had no editor data, which is a different input from an empty
    // text.
    std::optional<QString> editorData;
    bool wholeLine;
};

using Rows::PrintTo;

class LineCopyDetection : public ::testing::TestWithParam<LineCopyCase>
{
};

TEST_P(LineCopyDetection, TellsWholeLinesFromSelections)
{
    const LineCopyCase &c = GetParam();
    EXPECT_EQ(LineCopy::isWholeLineCopy(c.types, c.editorData), c.wholeLine);
}

// Neither name is a line marker, so in the rows that use this list the editor data alone decides.
const QStringList plain = {"text/plain", "text/plain;charset=utf-8"};

// The first row has a marker and JSON that says false, so the marker wins. Only a JSON true
// counts: 1 and null do not. The last row would say true but for the lone surrogate in front,
// which has no valid UTF-8 form.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineCopyDetection,
    ::testing::Values(LineCopyCase{"visualStudioMarker",
                                   {"text/plain", "MSDEVLineSelect"},
                                   R"({"isFromEmptySelection":false})",
                                   true},
                      LineCopyCase{"visualStudioEditorTag",
                                   {"VisualStudioEditorOperationsLineCutCopyClipboardTag"},
                                   {},
                                   true},
                      LineCopyCase{"markerNamesAreExact", {"msdevlineselect"}, {}, false},
                      LineCopyCase{"fromEmptySelection", plain,
                                   R"({"version":1,"isFromEmptySelection":true,"mode":"ts"})", true},
                      LineCopyCase{"fromASelection", plain, R"({"isFromEmptySelection":false})", false},
                      LineCopyCase{"keyMissing", plain, R"({"version":1})", false},
                      LineCopyCase{"keyNull", plain, R"({"isFromEmptySelection":null})", false},
                      LineCopyCase{"keyNotABool", plain, R"({"isFromEmptySelection":1})", false},
                      LineCopyCase{"notJson", plain, "isFromEmptySelection: true", false},
                      LineCopyCase{"notAnObject", plain, "[true]", false},
                      LineCopyCase{"emptyEditorData", plain, "", false},
                      LineCopyCase{"noEditorData", plain, std::nullopt, false},
                      LineCopyCase{"notEncodable", plain,
                                   QString(QChar(0xDC00)) + R"({"isFromEmptySelection":true})", false}),
    RowName());

} // namespace
