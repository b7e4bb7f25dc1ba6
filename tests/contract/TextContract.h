/*
 * Runs one set of cases for reading, selecting, copying, pasting and putting back text against
 * whatever desktop a rig provides. SetUp builds a new rig for each case from the row's factory. A
 * case fills the field through the rig, acts through the accessibility or clipboard code, and
 * reads the result back through the rig, so that code does not vouch for itself. Clipboard and
 * put-back calls are coroutines, which the rig's run drives to their end. Positions and lengths
 * count UTF-16 units throughout.
 */
#pragma once
// The text contract: cases every desktop (fake or real) must pass. Include from exactly one
// source per test program and instantiate `TextContract` with the program's rigs.

#include "RowName.h"
#include "tests/contract/TextRig.h"

#include "Tovrik/textaccess/FieldOps.h"

#include <gtest/gtest.h>

#include <memory>

using RigFactory = std::function<std::unique_ptr<TextRig>()>;

// The factory may return null to say that this desktop is not available here; the name then
// appears in the skip message.
struct RigRow
{
    const char *name;
    RigFactory make;
};

using Rows::PrintTo;

class TextContract : public ::testing::TestWithParam<RigRow>
{
protected:
    // A skip in SetUp keeps the test body from running, so the cases use the rig without checking
    // it for null.
    void SetUp() override
    {
        rig = GetParam().make();
        if (!rig)
            GTEST_SKIP() << GetParam().name << ": no desktop session";
    }
    std::unique_ptr<TextRig> rig;

    // "Hi 😀 there selected-word end": the emoji takes two UTF-16 units.
    const QString line = QString::fromUtf8("Hi \xF0\x9F\x98\x80 there selected-word end");
    // The start is 3 for \"Hi \", 2 for the emoji and 7 for \" there \", so 12, and
    // \"selected-word\" has 13 units. Counting whole characters would give 11 and shift the range
    // by one.
    const TextSpan wordRange{QString::fromUtf8("Hi \xF0\x9F\x98\x80 there ").size(), 13};
};

TEST_P(TextContract, ReadsTheFocusedFieldSelectionAfterAnEmoji)
{
    ASSERT_TRUE(rig->setField(line, wordRange));
    const auto focus = rig->access().focusedText();
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(focus->pid, rig->targetPid());
    ASSERT_TRUE(focus->element);
    EXPECT_EQ(focus->selectedText, QStringLiteral("selected-word"));
    EXPECT_EQ(focus->selectedRange, wordRange);
    EXPECT_EQ(focus->isEditable, Editable::yes);
    EXPECT_TRUE(focus->isNativeText);
    EXPECT_EQ(FieldOps::fieldText(*focus->element), line);
    ASSERT_TRUE(focus->selectionFrame.has_value());
    EXPECT_GT(focus->selectionFrame->width(), 0);
}

TEST_P(TextContract, SelectsAndReplacesARangeAndReadsItBack)
{
    // The field starts with an empty selection at 0, so the selected text read below can only come
    // from the select call.
    ASSERT_TRUE(rig->setField(line, TextSpan{0, 0}));
    const ElementRef element = rig->accessibility().focusedElement(rig->targetPid());
    ASSERT_TRUE(element);
    ASSERT_TRUE(FieldOps::select(*element, wordRange));
    EXPECT_EQ(element->selectedText(), QStringLiteral("selected-word"));
    // This is 9 units long: six letters, a space and a clef sign that takes two. It replaces 13,
    // so the text after it has to move left.
    const QString replacement = QString::fromUtf8("r\xC3\xA9sum\xC3\xA9 \xF0\x9D\x84\x9E");
    // The last argument is the text expected in the range before the write. The result is then
    // checked in the target too, not only by the returned value.
    EXPECT_EQ(FieldOps::write(*element, replacement, wordRange, QStringLiteral("selected-word")),
              WriteCheck::landed);
    EXPECT_EQ(rig->fieldText(), QString::fromUtf8("Hi \xF0\x9F\x98\x80 there ") + replacement + " end");
}

TEST_P(TextContract, CopyTakesTheSelectionAndGivesTheUserClipboardBack)
{
    ASSERT_TRUE(rig->setField(line, wordRange));
    // The size is passed because the data is raw bytes: two control bytes, a space and six letters
    // make 9.
    rig->setUserClipboard("the user's text", "application/x-tovrik-test", QByteArray("\x01\x02 binary", 9));
    Clipboard &clipboard = rig->clipboard();
    // Taken before the copy, which replaces the clipboard's content; restore can only give back
    // what was saved here.
    const Clipboard::Snapshot saved = clipboard.snapshot();
    const auto copied = rig->run(clipboard.copySelection(0.4));
    clipboard.restore(saved);
    EXPECT_EQ(copied, QStringLiteral("selected-word"));
    // A reader may still hold the copy's list of formats for a moment after the clipboard changed.
    rig->runUntil([&] {
        return rig->clipboardText() == "the user's text" &&
               rig->clipboardData("application/x-tovrik-test") == QByteArray("\x01\x02 binary", 9);
    });
    EXPECT_EQ(rig->clipboardText(), QStringLiteral("the user's text"));
    EXPECT_EQ(rig->clipboardData("application/x-tovrik-test"), QByteArray("\x01\x02 binary", 9));
    // The user's own clipboard is never marked secret: clipboard managers would drop it.
    EXPECT_TRUE(rig->clipboardData(Clipboard::transientType).isEmpty());
}

TEST_P(TextContract, LazyPasteLandsAndTheUserClipboardReturnsAfterTheRead)
{
    ASSERT_TRUE(rig->setField(line, wordRange));
    rig->setUserClipboard("the user's text", "application/x-tovrik-test", "keep me");
    Clipboard &clipboard = rig->clipboard();
    const double start = rig->now();
    // The snapshot is taken while the user's content is still there. Unlike the copy case, nothing
    // here calls restore: the paste puts the content back itself.
    const PasteOutcome outcome = rig->run(clipboard.paste("pasted", clipboard.snapshot()));
    EXPECT_EQ(outcome, PasteOutcome::pasted);
    // Put back only after the read has settled, never at once.
    EXPECT_GE(rig->now() - start, ClipboardPutBack::readSettle);
    // The target may show the text a little after the paste has reported success, so the field is
    // compared only after this wait.
    rig->runUntil([&] { return rig->fieldText().contains("pasted"); });
    EXPECT_EQ(rig->fieldText(), QString::fromUtf8("Hi \xF0\x9F\x98\x80 there pasted end"));
    EXPECT_EQ(rig->clipboardText(), QStringLiteral("the user's text"));
    EXPECT_EQ(rig->clipboardData("application/x-tovrik-test"), QByteArray("keep me"));
    EXPECT_TRUE(rig->clipboardData(Clipboard::transientType).isEmpty());
}

TEST_P(TextContract, APasteNobodyReadsLeavesThePlainResult)
{
    ASSERT_TRUE(rig->setField(line, wordRange));
    rig->setUserClipboard("the user's text", "application/x-tovrik-test", "keep me");
    // With the key held back the target does not ask for the text, which is how the paste learns
    // that it did not land.
    rig->setPasteKeyDelivered(false);
    Clipboard &clipboard = rig->clipboard();
    const PasteOutcome outcome = rig->run(clipboard.paste("unread result", clipboard.snapshot()));
    EXPECT_EQ(outcome, PasteOutcome::notPasted);
    // The result stays on the clipboard in place of the user's text, so it can still be pasted by
    // hand.
    EXPECT_EQ(rig->clipboardText(), QStringLiteral("unread result"));
    EXPECT_TRUE(rig->clipboardData(Clipboard::transientType).isEmpty());
    EXPECT_EQ(rig->fieldText(), line);
}

TEST_P(TextContract, ASecondJobInTheSameFieldMovesWithTheFirstJobsWrite)
{
    const QString text = QString::fromUtf8("\xF0\x9F\x98\x80 alpha beta gamma");
    // The emoji takes 0 and 1 and a space takes 2, so \"alpha\" starts at 3; \"beta\" starts at 9
    // and \"gamma\" at 14.
    const TextSpan alpha{3, 5};
    const TextSpan gamma{14, 5};
    ASSERT_TRUE(rig->setField(text, alpha));
    const auto first = rig->access().focusedText();
    ASSERT_TRUE(first.has_value());
    auto firstJob = rig->access().job(*first, "alpha");
    ASSERT_TRUE(rig->setField(text, gamma));
    const auto second = rig->access().focusedText();
    ASSERT_TRUE(second.has_value());
    auto secondJob = rig->access().job(*second, "gamma");
    ASSERT_TRUE(firstJob->tracksField());
    ASSERT_TRUE(secondJob->tracksField());

    // The new word has 12 units instead of 5, which moves \"gamma\" from 14 to 21. If the second
    // job kept its old range, it would write from the last letter of \"ALPHA-LONGER\".
    EXPECT_EQ(rig->run(firstJob->putBack("ALPHA-LONGER")), PutBackResult::done);
    EXPECT_EQ(rig->run(secondJob->putBack("GAMMA")), PutBackResult::done);
    EXPECT_EQ(rig->fieldText(), QString::fromUtf8("\xF0\x9F\x98\x80 ALPHA-LONGER beta GAMMA"));
    // Both jobs must let go before the check below, which expects no field to be held for either
    // of them.
    firstJob->release();
    secondJob->release();
    EXPECT_FALSE(rig->access().holdsFields());
}
