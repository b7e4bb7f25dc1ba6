// The user's clipboard, a text and a private format, on every road by which a job fails or ends
// early: a server error, a dropped stream, a time-out, the stop button, a copy that answers late,
// the focus moving away during the request, and the target window closing mid-job. The real
// program, the real stand-in server and a real Qt target window, driven by XTest.
#include "AppRoad.h"
#include "Desk.h"
#include "GatedProxy.h"
#include "MainRoad.h"
#include "RowName.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRect>

#include <gtest/gtest.h>

#include <optional>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include "tests/support/XProperties.h"

#include <X11/extensions/XTest.h>

namespace {

using namespace AppRoad;

const QString kLine = QStringLiteral("line");
const QString kNotes = QStringLiteral("notes");

// Ceilings for a broken run only; the client's own idle time-out is 20 s.
constexpr int kOutcomeMs = 60000;

// The user's mouse, by XTest, and the program's override-redirect windows found by their titles.
class Mouse
{
public:
    Mouse() : m_display(XOpenDisplay(nullptr)) {}
    ~Mouse()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display; }

    void moveTo(QPoint at)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XFlush(m_display);
    }
    void click()
    {
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XFlush(m_display);
        Hands::pause(0.05);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

    // The screen rectangle of the shown top-level window with this title, if there is one.
    std::optional<QRect> shownWindow(const QString &title)
    {
        const Window root = DefaultRootWindow(m_display);
        Window rootReturn = None, parent = None;
        Window *children = nullptr;
        unsigned count = 0;
        std::optional<QRect> found;
        if (!XQueryTree(m_display, root, &rootReturn, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
                attributes.map_state != IsViewable ||
                XProperties::text(m_display, children[i], "_NET_WM_NAME") != title)
                continue;
            found = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        }
        if (children)
            XFree(children);
        return found;
    }

private:
    Display *m_display;
};

// A Qt target with the misspelt text selected whole in its line field, focused, the program
// running, and the user's clipboard set; the program is checked as it quits at the end.
std::unique_ptr<Desk> setUpDesk(const MainRoad::Options &options = {})
{
    auto desk = Desk::setUp(TargetWindow::Toolkit::Qt, kMisspelt, options, kLine);
    if (desk) {
        desk->checkQuit = true;
        setUserClipboard(*desk->road);
    }
    return desk;
}

MainRoad::Options withFault(const char *fault)
{
    MainRoad::Options options;
    options.serverArguments << QStringLiteral("--fault") << QString::fromUtf8(fault);
    return options;
}

// Waits until the program has made the job (its chip shows the running state) and its request is
// at the server.
bool jobIsWaitingForTheServer(MainRoad &road, qsizetype from)
{
    return road.waitForLog(QStringLiteral("chip: "), from) &&
           waitUntil([&] { return road.rewriteRequests() == 1; }, 20000);
}

class ClipboardAfterAFailure : public ::testing::TestWithParam<FaultCase>
{
};

// The server fails the request: the chip names the failure, the field is left alone and the
// user's clipboard is what it was, both formats.
TEST_P(ClipboardAfterAFailure, IsTheUsersAgain)
{
    auto desk = setUpDesk(withFault(GetParam().fault));
    ASSERT_TRUE(desk);
    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_TRUE(saysTheFailure(desk->road->waitForOutcome(mark, kOutcomeMs), GetParam()));
    EXPECT_EQ(desk->target->field(kLine).text.toStdString(), kMisspelt.toStdString());
    EXPECT_TRUE(userClipboardIsBack());
}

INSTANTIATE_TEST_SUITE_P(Faults, ClipboardAfterAFailure,
                         ::testing::Values(FaultCase{"ServerError", "status=500", "Something went wrong"},
                                           kDroppedMidStream,
                                           // The reply's headers come, then nothing: the client's
                                           // idle time-out ends it.
                                           FaultCase{"TimedOut", "stall", "The model took too long"}),
                         RowName());

// The stop button on the chip, clicked while the request runs: the job ends, nothing is written,
// and the user's clipboard is there.
TEST(ClipboardKept, AfterTheStopButton)
{
    auto desk = setUpDesk(withFault("stall"));
    ASSERT_TRUE(desk);
    Mouse mouse;
    ASSERT_TRUE(mouse.ok());
    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    ASSERT_TRUE(jobIsWaitingForTheServer(*desk->road, mark));

    // The stop button shows while the pointer is over the pill, which sits at one edge of the
    // chip's window (which one depends on the room on screen): try both.
    std::optional<QRect> chip;
    ASSERT_TRUE(
        waitUntil([&] { return (chip = mouse.shownWindow(QStringLiteral("Tovrik chip"))).has_value(); }));
    std::optional<QRect> stop;
    for (const int y : {chip->top() + 16 + 11, chip->bottom() - 16 - 11}) {
        mouse.moveTo(QPoint(chip->left() + 16 + 12, y));
        if (waitUntil([&] { return (stop = mouse.shownWindow(QStringLiteral("Tovrik stop"))).has_value(); },
                      3000))
            break;
    }
    ASSERT_TRUE(stop) << "the stop button never showed";
    const QPoint cross(stop->right() - 12, stop->center().y());
    mouse.moveTo(cross);
    Hands::pause(0.15); // two pointer polls: the pill has grown to take the cross
    mouse.click();

    EXPECT_TRUE(desk->road->waitForLog(QStringLiteral("job stopped from its chip"), mark));
    EXPECT_TRUE(waitUntil([&] { return !mouse.shownWindow(QStringLiteral("Tovrik chip")); }));
    EXPECT_EQ(desk->target->field(kLine).text.toStdString(), kMisspelt.toStdString());
    EXPECT_TRUE(userClipboardIsBack());
    mouse.moveTo(QPoint(0, 0));
}

// The target answers the copy key only after the program stopped waiting for it: "Select text
// first", and the late copy does not stay on the clipboard in place of the user's.
TEST(ClipboardKept, AfterALateCopy)
{
    auto desk = setUpDesk();
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->target->command({{"cmd", "delayCopy"}, {"ms", 800}})["ok"].toBool());
    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Select text first");
    ASSERT_TRUE(waitUntil([&] {
        return desk->target->command({{"cmd", "lateCopies"}})["count"].toInt() == 1;
    })) << "the target never made its late copy";
    EXPECT_TRUE(desk->road->waitForLog(QStringLiteral("a copy answered after its time-out"), mark));
    EXPECT_TRUE(userClipboardIsBack());
    EXPECT_EQ(desk->road->rewriteRequests(), 0);
}

// The user moves to another field while the request runs: the result still goes into the field
// the job was made for, the focus stays where the user put it, and the clipboard is the user's.
TEST(ClipboardKept, AfterTheFocusMoved)
{
    GatedProxy proxy;
    MainRoad::Options options;
    options.programServer = [&](const QUrl &server) { return proxy.front(server); };
    auto desk = setUpDesk(options);
    ASSERT_TRUE(desk);
    proxy.setOpen(false);
    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    ASSERT_TRUE(jobIsWaitingForTheServer(*desk->road, mark));

    ASSERT_TRUE(desk->target->focus(kNotes));
    ASSERT_TRUE(waitUntil([&] { return desk->target->field(kNotes).focused; }));
    const QString notes = desk->target->field(kNotes).text;
    proxy.setOpen(true);

    EXPECT_EQ(desk->road->waitForOutcome(mark).toStdString(), "Done");
    EXPECT_TRUE(waitUntil([&] { return desk->target->field(kLine).text == kCorrected; }))
        << desk->target->field(kLine).text.toStdString();
    EXPECT_TRUE(desk->target->field(kNotes).focused);
    EXPECT_EQ(desk->target->field(kNotes).text, notes);
    EXPECT_TRUE(userClipboardIsBack());
}

// The user closes the target window while the request runs (the server never answers): the job
// ends as soon as the program sees the window's application gone, not at the request's time-out,
// and the user's clipboard is there.
TEST(ClipboardKept, AfterTheTargetWindowClosed)
{
    auto desk = setUpDesk(withFault("stall"));
    ASSERT_TRUE(desk);
    const qsizetype mark = desk->road->programLog().size();
    Hands::doubleTap(desk->keys, Hands::rightShift);
    ASSERT_TRUE(jobIsWaitingForTheServer(*desk->road, mark));

    desk->target.reset(); // closes the window, and with it the target application

    // Whichever comes first: the job's end for its closed window, or a chip outcome (the time-out).
    const QString ended = QStringLiteral("job ended: its application has gone");
    EXPECT_TRUE(waitUntil(
        [&] {
            const QString log = desk->road->programLog().mid(mark);
            return log.contains(ended) || log.contains(QStringLiteral("The model took too long"));
        },
        kOutcomeMs));
    const QString log = desk->road->programLog().mid(mark);
    EXPECT_TRUE(log.contains(ended)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("The model took too long")));
    EXPECT_FALSE(log.contains(QStringLiteral("failed:")));
    EXPECT_TRUE(userClipboardIsBack());
}

} // namespace
