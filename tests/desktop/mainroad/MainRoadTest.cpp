// The main road end to end: real Shift keys by XTest, the real program binary, the real stand-in
// server (the simple engine: "recieve" and "teh" are among its corrections, a translation or a
// restyle tags the text) and real Qt and GTK target windows.
#include "MainRoad.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kLine = QStringLiteral("line");
const QString kMisspelt = QStringLiteral("I recieve teh letter");
const QString kCorrected = QStringLiteral("I receive the letter");
const QString kPrivateFormat = QStringLiteral("application/x-tovrik-test-private");

struct Desk
{
    std::unique_ptr<TargetWindow> target;
    std::unique_ptr<MainRoad> road;
    XTestKeys keys;
};

// The target with `text` selected whole in its line field, focused, and the program running.
std::unique_ptr<Desk> setUpDesk(TargetWindow::Toolkit toolkit, const QString &text,
                                MainRoad::Options options = {})
{
    auto desk = std::make_unique<Desk>();
    QString error;
    desk->target = TargetWindow::launch(toolkit, &error);
    if (!desk->target) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    desk->road = MainRoad::start(options, &error);
    if (!desk->road) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    EXPECT_TRUE(desk->keys.ok());
    EXPECT_TRUE(desk->target->activate());
    EXPECT_TRUE(desk->target->focus(kLine));
    EXPECT_TRUE(desk->target->setText(kLine, text));
    EXPECT_TRUE(desk->target->select(kLine, 0, int(text.size())));
    return desk;
}

// The field's text once it differs from `before` (or `before` when it never does).
QString textAfterChange(TargetWindow &target, const QString &before)
{
    QString now = before;
    waitUntil([&] { return (now = target.field(kLine).text) != before; }, 10000);
    return now;
}

struct ToolkitCase
{
    const char *name;
    TargetWindow::Toolkit toolkit;
};

void PrintTo(const ToolkitCase &row, std::ostream *out)
{
    *out << row.name;
}

class MainRoadCorrection : public ::testing::TestWithParam<ToolkitCase>
{
};

// A right double tap corrects in place; the chip shows without taking the focus, ends with the check
// mark, and the user's clipboard (a text and a private format) is as it was.
TEST_P(MainRoadCorrection, RightDoubleTapCorrectsInPlaceAndLeavesFocusAndClipboard)
{
    auto desk = setUpDesk(GetParam().toolkit, kMisspelt);
    ASSERT_TRUE(desk);
    auto *saved = new QMimeData;
    saved->setText(QStringLiteral("the user's own clipboard"));
    saved->setData(kPrivateFormat, QByteArray("\x01\x02private", 9));
    QGuiApplication::clipboard()->setMimeData(saved);
    // The clipboard belongs to this process now; give the X server the selection change.
    Hands::pause(0.2);

    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    EXPECT_EQ(textAfterChange(*desk->target, kMisspelt).toStdString(), kCorrected.toStdString());

    const QStringList chips = desk->road->chipLines();
    ASSERT_GE(chips.size(), 2);
    EXPECT_TRUE(chips.first().contains(QStringLiteral("dottedunderline"))) << chips.first().toStdString();
    EXPECT_TRUE(chips.last().endsWith(QStringLiteral("symbol checkmark"))) << chips.last().toStdString();
    EXPECT_TRUE(desk->target->field(kLine).focused);
    EXPECT_EQ(desk->road->rewriteRequests(), 1);

    // The restore may come a little after the write; wait for it rather than for a fixed time.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    EXPECT_TRUE(waitUntil(
        [&] {
            const QMimeData *now = clipboard->mimeData();
            return now && now->text() == QStringLiteral("the user's own clipboard") &&
                   now->data(kPrivateFormat) == QByteArray("\x01\x02private", 9);
        },
        5000))
        << "clipboard now: " << clipboard->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Toolkits, MainRoadCorrection,
                         ::testing::Values(ToolkitCase{"Qt", TargetWindow::Toolkit::Qt},
                                           ToolkitCase{"Gtk", TargetWindow::Toolkit::Gtk}),
                         [](const auto &info) { return std::string(info.param.name); });

// A left double tap translates; a second one on the translation puts the original back from memory,
// without asking the server again.
TEST(MainRoad, LeftDoubleTapTranslatesAndASecondOneRestoresWithoutARequest)
{
    auto desk = setUpDesk(TargetWindow::Toolkit::Qt, kCorrected);
    ASSERT_TRUE(desk);
    qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::leftShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    const QString translated = textAfterChange(*desk->target, kCorrected);
    EXPECT_NE(translated, kCorrected);
    EXPECT_TRUE(translated.endsWith(kCorrected)) << translated.toStdString(); // the simple engine's tag
    EXPECT_EQ(desk->road->rewriteRequests(), 1);

    ASSERT_TRUE(desk->target->select(kLine, 0, int(translated.size())));
    mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::leftShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    EXPECT_EQ(textAfterChange(*desk->target, translated).toStdString(), kCorrected.toStdString());
    EXPECT_TRUE(desk->road->programLog().contains(QStringLiteral("reverted from memory")));
    EXPECT_EQ(desk->road->rewriteRequests(), 1);
}

// Holding the right Shift opens the styles menu; "1" picks the first style and restyles in place.
TEST(MainRoad, HoldThenOneRestyles)
{
    auto desk = setUpDesk(TargetWindow::Toolkit::Qt, kCorrected);
    ASSERT_TRUE(desk);
    const qsizetype mark = desk->road->programLog().size();
    Hands::hold(desk->keys, Hands::rightShift, 0.6);
    Hands::pause(0.5);
    Hands::tap(desk->keys, Hands::digitOne);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    const QString restyled = textAfterChange(*desk->target, kCorrected);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\[[a-z]+\\] I receive the letter$")).match(restyled).hasMatch())
        << restyled.toStdString();
    EXPECT_EQ(desk->road->rewriteRequests(), 1);
    EXPECT_TRUE(desk->target->field(kLine).focused);
}

struct FaultCase
{
    const char *name;
    const char *fault; // the server's --fault
    const char *chip;  // what the chip says
};

void PrintTo(const FaultCase &row, std::ostream *out)
{
    *out << row.name;
}

class MainRoadFailure : public ::testing::TestWithParam<FaultCase>
{
};

// A failure ends the job with its text on the chip (and a "failed:" line in the log); the field is
// left alone and keeps the focus.
TEST_P(MainRoadFailure, ShowsItsTextAndLeavesTheField)
{
    MainRoad::Options options;
    options.serverArguments << QStringLiteral("--fault") << QString::fromUtf8(GetParam().fault);
    auto desk = setUpDesk(TargetWindow::Toolkit::Qt, kMisspelt, options);
    ASSERT_TRUE(desk);
    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), GetParam().chip);
    EXPECT_TRUE(desk->road->chipLines().last().endsWith(QStringLiteral("symbol exclamationmark.circle")));
    EXPECT_TRUE(desk->road->programLog().contains(QStringLiteral("failed:")));
    EXPECT_EQ(desk->target->field(kLine).text.toStdString(), kMisspelt.toStdString());
    EXPECT_TRUE(desk->target->field(kLine).focused);
}

INSTANTIATE_TEST_SUITE_P(Faults, MainRoadFailure,
                         ::testing::Values(FaultCase{"Status500", "status=500", "Something went wrong"},
                                           FaultCase{"RateLimited", "status=429:rate_limited",
                                                     "Too many requests, try again"},
                                           // A connection closed mid-stream reads as a lost connection.
                                           FaultCase{"DroppedMidStream", "drop", "You're offline"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Two jobs started one right after the other in one field, on two words: both land.
TEST(MainRoad, TwoQuickJobsInOneFieldBothLand)
{
    auto desk = setUpDesk(TargetWindow::Toolkit::Qt, kMisspelt);
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->target->select(kLine, 2, 7)); // "recieve"
    Hands::doubleTap(desk->keys, Hands::rightShift);
    ASSERT_TRUE(desk->road->waitForLog(QStringLiteral("chip: "), 0, 10000));
    ASSERT_TRUE(desk->target->select(kLine, 10, 3)); // "teh"
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_TRUE(waitUntil([&] { return desk->target->field(kLine).text == kCorrected; }, 20000))
        << desk->target->field(kLine).text.toStdString();
    EXPECT_EQ(desk->road->rewriteRequests(), 2);
}

} // namespace
