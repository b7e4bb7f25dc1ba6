// The clipboard's copy, restore and paste rules on virtual time.
#include "tests/textaccess/FakeDesktop.h"

#include <gtest/gtest.h>

namespace {

class ClipboardRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desktop.setField("one two three", TextSpan{4, 3});
        desktop.setUserClipboard("user", "image/png", "\x89PNG");
    }
    FakeDesktop desktop;
    Clipboard &clipboard = desktop.clipboard();
};

TEST_F(ClipboardRules, ACopyThatNeverComesGivesNothingAndTheRestoreTouchesNothing)
{
    desktop.copies = false;
    const Clipboard::Snapshot saved = clipboard.snapshot();
    const QMimeData *before = desktop.pasteboard.contents();
    const double start = desktop.now();
    EXPECT_EQ(desktop.run(clipboard.copySelection(0.4)), std::nullopt);
    EXPECT_GE(desktop.now() - start, 0.4);
    clipboard.restore(saved);
    desktop.scheduler.advance(2);
    EXPECT_EQ(desktop.pasteboard.contents(), before);
    EXPECT_FALSE(desktop.pasteboard.ownsContents());
}

TEST_F(ClipboardRules, ACopyAnsweringAfterItsTimeOutDoesNotCostTheUserTheirClipboard)
{
    desktop.copyDelay = 0.6;
    const Clipboard::Snapshot saved = clipboard.snapshot();
    EXPECT_EQ(desktop.run(clipboard.copySelection(0.4)), std::nullopt);
    clipboard.restore(saved);
    desktop.scheduler.advance(0.3); // the late copy lands now
    EXPECT_EQ(desktop.pasteboard.readText(), "user");
    EXPECT_EQ(desktop.pasteboard.data("image/png"), QByteArray("\x89PNG"));
}

// The copy is read as the clipboard announces it; a clipboard that announces nothing is found by
// the next poll.
TEST_F(ClipboardRules, ACopyIsReadWhenTheClipboardAnnouncesItOrAtTheNextPoll)
{
    desktop.copies = false;
    for (const bool announces : {true, false}) {
        SCOPED_TRACE(announces ? "announced" : "polled");
        desktop.pasteboard.announcesChanges = announces;
        desktop.later(0.002, [this] {
            desktop.pasteboard.setContents(new QMimeData); // our own write is not the copy
        });
        desktop.later(0.003, [this] { desktop.pasteboard.copyTextByOtherProgram("two"); });
        const double start = desktop.now();
        EXPECT_EQ(desktop.run(clipboard.copySelection(0.4)), QStringLiteral("two"));
        // The rig lets time pass a millisecond at a time.
        if (announces)
            EXPECT_LT(desktop.now() - start, Clipboard::copyPoll);
        else
            EXPECT_GE(desktop.now() - start, Clipboard::copyPoll);
    }
}

// Whether or not the clipboard reads the formats and the text at once, the editors' markers count.
TEST_F(ClipboardRules, AnEditorsWholeLineCopyIsNoSelection)
{
    desktop.copies = false;
    struct Case
    {
        const char *name;
        const char *text;
        QString format;
        QByteArray data;
        std::optional<QString> copied;
    };
    const Case cases[] = {
        {"a line marker", "the whole line\n", QStringLiteral("MSDEVLineSelect"), "1", std::nullopt},
        {"the editor's data of an empty selection", "the whole line\n",
         QString::fromLatin1(Clipboard::editorDataType), R"({"isFromEmptySelection":true})", std::nullopt},
        {"the editor's data of a real selection", "part of a line",
         QString::fromLatin1(Clipboard::editorDataType), R"({"isFromEmptySelection":false})",
         QStringLiteral("part of a line")},
    };
    for (const bool quick : {true, false}) {
        desktop.pasteboard.offersQuickText = quick;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(quick ? "read at once: " : "read format by format: ") + c.name);
            desktop.later(0.003, [this, &c] {
                auto *data = new QMimeData;
                data->setText(QString::fromUtf8(c.text));
                data->setData(c.format, c.data);
                desktop.pasteboard.copyByOtherProgram(data);
            });
            EXPECT_EQ(desktop.run(clipboard.copySelection(0.4)), c.copied);
        }
    }
}

// A plain copy's text comes from the read that asks for the formats and the text at once; what
// that read did not get whole is read from the contents as before.
TEST_F(ClipboardRules, APlainCopyIsReadAtOnceWhereTheClipboardOffersIt)
{
    desktop.copies = false;
    struct Case
    {
        const char *name;
        bool offered;
        bool whole;
        bool contentsRead;
    };
    const Case cases[] = {
        {"read at once", true, true, false},
        {"text not handed over whole", true, false, true},
        {"no quick read", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        desktop.pasteboard.offersQuickText = c.offered;
        desktop.pasteboard.quickTextWhole = c.whole;
        desktop.later(0.003,
                      [this] { desktop.pasteboard.copyTextByOtherProgram(QStringLiteral("Grüße 🎉")); });
        desktop.pasteboard.contentReads = 0;
        EXPECT_EQ(desktop.run(clipboard.copySelection(0.4)), QStringLiteral("Grüße 🎉"));
        EXPECT_EQ(desktop.pasteboard.contentReads > 0, c.contentsRead);
    }
}

TEST_F(ClipboardRules, TheUsersClipboardReturnsAFixedTimeAfterTheRead)
{
    desktop.pasteDelay = 0.05;
    auto task = clipboard.paste("2", clipboard.snapshot());
    EXPECT_EQ(desktop.pasteboard.data(Clipboard::transientType), QByteArray(Clipboard::transientValue));
    desktop.scheduler.advance(0.05 + ClipboardPutBack::readSettle - 0.01);
    EXPECT_EQ(desktop.field->text, "one 2 three");
    // Still the paste item (looking at it here would count as one more read).
    EXPECT_TRUE(desktop.pasteboard.ownsContents());
    EXPECT_FALSE(task.isReady());
    desktop.scheduler.advance(0.02);
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(QCoro::waitFor(std::move(task)), PasteOutcome::pasted);
    EXPECT_EQ(desktop.pasteboard.readText(), "user");
    EXPECT_EQ(desktop.pasteboard.data("image/png"), QByteArray("\x89PNG"));
}

TEST_F(ClipboardRules, APasteWithoutASnapshotLeavesTheResultUnmarked)
{
    EXPECT_EQ(desktop.run(clipboard.paste("2", std::nullopt)), PasteOutcome::pasted);
    EXPECT_EQ(desktop.pasteboard.readText(), "2");
    EXPECT_FALSE(desktop.pasteboard.formats().contains(Clipboard::transientType));
}

// A terminal (told by its desktop entry here) gets no key at all: the selection comes from the
// primary selection, the user's clipboard is not touched, and a paste leaves the result on the
// clipboard without typing it into the running program.
TEST_F(ClipboardRules, ATerminalGetsNoKeyTheCopyComesFromThePrimarySelection)
{
    desktop.frontApplication.app = FrontApp{desktop.targetProcess, "some-terminal", true};
    desktop.pasteboard.primary = QStringLiteral("ls -l");
    desktop.pasteboard.primaryOwner = desktop.targetProcess;
    const Clipboard::Snapshot saved = clipboard.snapshot();
    EXPECT_EQ(desktop.run(clipboard.copySelection(0.4)), QStringLiteral("ls -l"));
    clipboard.restore(saved);
    EXPECT_EQ(desktop.copyKeys, 0);
    EXPECT_EQ(desktop.pasteboard.readText(), "user");
    EXPECT_FALSE(desktop.pasteboard.ownsContents());

    // The primary selection of another program is not the terminal's selection.
    desktop.pasteboard.primaryOwner = desktop.targetProcess + 1;
    EXPECT_EQ(desktop.run(clipboard.copySelection(0.4)), std::nullopt);

    EXPECT_EQ(desktop.run(clipboard.paste("ls -la", clipboard.snapshot())), PasteOutcome::notPasted);
    EXPECT_EQ(desktop.pasteKeys, 0);
    EXPECT_EQ(desktop.pasteboard.readText(), "ls -la");
    EXPECT_FALSE(desktop.pasteboard.formats().contains(Clipboard::transientType));
}

// A terminal not named by its desktop entry is told by the role of its focused element.
TEST_F(ClipboardRules, ATerminalIsToldByTheRoleOfItsFocusedElement)
{
    clipboard.setTerminalTest([this](qint32 pid) { return pid == desktop.targetProcess; });
    desktop.pasteboard.primary = QStringLiteral("make");
    EXPECT_EQ(desktop.run(clipboard.copySelection(0.4)), QStringLiteral("make"));
    EXPECT_EQ(desktop.copyKeys, 0);
}

} // namespace
