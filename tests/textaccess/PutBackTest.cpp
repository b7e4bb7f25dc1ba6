// Putting a job's result back on the fake desktop: in place, by paste, or left to the caller.
#include "LogCapture.h"
#include "RowName.h"
#include "tests/textaccess/FakeDesktop.h"

#include <gtest/gtest.h>

namespace {

const QString kText = QStringLiteral("one two three");
const TextSpan kTwo{4, 3};

struct Case
{
    const char *name;
    std::function<void(FakeDesktop &)> before; // the field as the job is made
    QString copied;
    std::function<void(FakeDesktop &)> meanwhile; // what happens while the model works
    PutBackResult result;
    QString fieldAfter;
    QString clipboardAfter;
    int writes; // accessibility writes the field received
};

using Rows::PrintTo;

void web(FakeDesktop &d)
{
    d.field->nativeText = false;
}

const Case kCases[] = {
    {"WritesInPlace", nullptr, "two", nullptr, PutBackResult::done, "one 2 three", "user", 1},
    {"UnboundWhenTheCopyDiffersFromTheSelection", nullptr, "something else", nullptr, PutBackResult::kept,
     "one two three", "user", 0},
    {"KeptWhenTheTextMoved", nullptr, "two", [](FakeDesktop &d) { d.field->text = "zero one two three"; },
     PutBackResult::kept, "zero one two three", "user", 0},
    {"PastesWhenTheWriteIsRefused", [](FakeDesktop &d) { d.field->refusesWrites = true; }, "two", nullptr,
     PutBackResult::done, "one 2 three", "user", 1},
    {"WebFieldIsPastedNeverWritten", web, "two", nullptr, PutBackResult::done, "one 2 three", "user", 0},
    // A busy browser: its two reads of one paste come far apart, and a clipboard given back
    // between them would lose the paste.
    {"BusyBrowserGetsThePasteAndTheUsersClipboardAfter",
     [](FakeDesktop &d) {
         web(d);
         d.pasteReadsApart = 1.0;
     },
     "two", nullptr, PutBackResult::done, "one 2 three", "user", 0},
    {"BusyApplicationWithoutAnEditGetsThePaste",
     [](FakeDesktop &d) {
         d.field->refusesWrites = true;
         d.pasteReadsApart = 1.0;
     },
     "two", nullptr, PutBackResult::done, "one 2 three", "user", 1},
    {"ReadButNeverTypedGivesTheUsersClipboardBackInTheEnd",
     [](FakeDesktop &d) {
         web(d);
         d.pasteTyped = false;
     },
     "two", nullptr, PutBackResult::mismatch, "one two three", "user", 0},
    {"WebFieldKeptWhenTheSelectionMoved", web, "two",
     [](FakeDesktop &d) {
         d.field->selection = TextSpan{0, 3};
     },
     PutBackResult::kept, "one two three", "user", 0},
    {"FieldNotKnownEditableKeepsTheResultOnTheClipboard",
     [](FakeDesktop &d) {
         web(d);
         d.field->editable = Editable::unknown;
     },
     "two", nullptr, PutBackResult::done, "one 2 three", "2", 0},
    {"UnreadPasteIsReported",
     [](FakeDesktop &d) {
         d.field->refusesWrites = true;
         d.pasteDelivered = false;
     },
     "two", nullptr, PutBackResult::unread, "one two three", "2", 1},
    {"NewerCopyWins",
     [](FakeDesktop &d) {
         web(d);
         d.pasteDelivered = false;
     },
     "two", [](FakeDesktop &d) { d.later(0.5, [&d] { d.pasteboard.copyTextByOtherProgram("newer"); }); },
     PutBackResult::newerCopy, "one two three", "newer", 0},
    // A terminal's text is the running program's output: the job holds no place in the field.
    {"TerminalIsNeverTypedInto", [](FakeDesktop &d) { d.frontApplication.app->isTerminal = true; }, "two",
     nullptr, PutBackResult::kept, "one two three", "user", 0},
};

class PutBack : public ::testing::TestWithParam<Case>
{
};

TEST_P(PutBack, EndsAsTheFieldAllows)
{
    const Case &c = GetParam();
    FakeDesktop desktop;
    desktop.setField(kText, kTwo);
    desktop.setUserClipboard("user", "application/x-tovrik-test", "data");
    if (c.before)
        c.before(desktop);
    const auto tap = desktop.access().focusedText();
    ASSERT_TRUE(tap.has_value());
    auto job = desktop.access().job(*tap, c.copied);
    if (c.meanwhile)
        c.meanwhile(desktop);

    const PutBackResult result = desktop.run(job->putBack("2"));
    desktop.scheduler.advance(3); // let any late clipboard work finish

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(desktop.field->text, c.fieldAfter);
    EXPECT_EQ(desktop.pasteboard.readText(), c.clipboardAfter);
    EXPECT_EQ(desktop.field->writes, c.writes);
    job->release();
    EXPECT_FALSE(desktop.access().holdsFields());
}

INSTANTIATE_TEST_SUITE_P(Fake, PutBack, ::testing::ValuesIn(kCases), RowName());

TEST(PutBackSelection, TheUsersSelectionMovesWithTheWrite)
{
    FakeDesktop desktop;
    desktop.setField(kText, kTwo);
    const auto tap = desktop.access().focusedText();
    auto job = desktop.access().job(*tap, "two");
    desktop.field->selection = TextSpan{8, 5}; // the user selected "three" meanwhile
    EXPECT_EQ(desktop.run(job->putBack("TWO-TWO")), PutBackResult::done);
    EXPECT_EQ(desktop.field->text, "one TWO-TWO three");
    EXPECT_EQ(desktop.field->selection, (TextSpan{12, 5}));
}

TEST(PutBackBook, AMismatchedWriteInvalidatesTheOtherJobInTheField)
{
    FakeDesktop desktop;
    desktop.setField(kText, TextSpan{0, 3});
    auto first = desktop.access().job(*desktop.access().focusedText(), "one");
    desktop.field->selection = TextSpan{8, 5};
    auto second = desktop.access().job(*desktop.access().focusedText(), "three");
    desktop.field->writeSuffix = "!"; // the application mangles what it is given

    EXPECT_EQ(desktop.run(first->putBack("ONE")), PutBackResult::mismatch);
    EXPECT_EQ(desktop.run(second->putBack("THREE")), PutBackResult::kept);
    EXPECT_EQ(desktop.field->text, "ONE! two three");
}

// A write whose delete lands and whose insert does not (dropped, or sent to an object the
// application replaced once the text was gone) must not leave the user's text removed.
struct LostCase
{
    const char *name;
    std::function<void(FakeDesktop &)> before;
    PutBackResult result;
    QString fieldAfter; // the text of the field focused at the end
    QString logDetail;  // the mismatch line after "… mismatch in <label>: "
    int writes;         // write requests the job's own field received
};

// The application puts a new object in the field's place once the write emptied its range, as
// LibreOffice does with an emptied paragraph; the old one keeps its last text and takes no edits.
void replacedAfterTheDelete(FakeDesktop &d)
{
    d.field->afterDelete = [&d](FakeField &old) {
        old.gone = true;
        const auto fresh = d.fakeAccessibility.addField(old.pid, old.text);
        fresh->selection = old.selection;
    };
}

const LostCase kLostCases[] = {
    {"InsertDroppedOnceIsWrittenOnASecondTry", [](FakeDesktop &d) { d.field->dropsInserts = 1; },
     PutBackResult::done, "one 2 three",
     "range 4 length 3 to 1, field length now 10; written on a second try", 2},
    {"InsertDroppedTwiceGivesTheOldTextBack", [](FakeDesktop &d) { d.field->dropsInserts = 2; },
     PutBackResult::mismatch, "one two three",
     "range 4 length 3 to 1, field length now 10; the old text was put back", 3},
    {"NoInsertTakenIsSaidInTheLog", [](FakeDesktop &d) { d.field->dropsInserts = 3; },
     PutBackResult::mismatch, "one  three",
     "range 4 length 3 to 1, field length now 10; neither the result nor the old text could be put back", 3},
    {"ReplacedElementTheFocusedOneGetsTheResult", replacedAfterTheDelete, PutBackResult::done, "one 2 three",
     "range 4 length 3 to 1, field length now 10; written on a second try", 1},
    {"ReplacedElementRefusingTheResultGetsTheOldTextBack",
     [](FakeDesktop &d) {
         d.field->afterDelete = [&d](FakeField &old) {
             old.gone = true;
             const auto fresh = d.fakeAccessibility.addField(old.pid, old.text);
             fresh->dropsInserts = 1; // the retry is dropped too
         };
     },
     PutBackResult::mismatch, "one two three",
     "range 4 length 3 to 1, field length now 10; the old text was put back", 1},
    // Something new came into the field: nothing is written a second time.
    {"MangledWriteIsNeverWrittenTwice", [](FakeDesktop &d) { d.field->writeSuffix = "!"; },
     PutBackResult::mismatch, "one 2! three", "range 4 length 3 to 1, field length now 12", 1},
};

class LostWrite : public ::testing::TestWithParam<LostCase>
{
};

TEST_P(LostWrite, TheUsersTextIsNeverLeftRemoved)
{
    const LostCase &c = GetParam();
    const LogCapture log;
    FakeDesktop desktop;
    desktop.setField(kText, kTwo);
    desktop.setUserClipboard("user", "application/x-tovrik-test", "data");
    c.before(desktop);
    const auto job = desktop.access().job(*desktop.access().focusedText(), "two");
    const auto original = desktop.field;

    EXPECT_EQ(desktop.run(job->putBack("2")), c.result);

    const ElementRef focused = desktop.fakeAccessibility.focusedElement(FakeDesktop::targetProcess);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(), c.fieldAfter);
    EXPECT_EQ(original->writes, c.writes);
    const QStringList mismatches = log.lines().filter("Accessibility write mismatch in ");
    ASSERT_EQ(mismatches.size(), 1) << log.joined().toStdString();
    EXPECT_TRUE(mismatches.first().startsWith("critical "));
    EXPECT_TRUE(mismatches.first().endsWith(": " + c.logDetail)) << mismatches.first().toStdString();
    job->release();
}

INSTANTIATE_TEST_SUITE_P(Fake, LostWrite, ::testing::ValuesIn(kLostCases), RowName());

TEST(FocusedTextAccess, NeverThisProgramNorAnElementThatIsNoText)
{
    FakeDesktop desktop;
    desktop.setField(kText, kTwo);
    EXPECT_TRUE(desktop.access().focusedText().has_value());

    desktop.frontApplication.app = FrontApp{QCoreApplication::applicationPid(), "self"};
    EXPECT_FALSE(desktop.access().focusedText().has_value());
    EXPECT_FALSE(desktop.run(desktop.access().frontAppHasTextFocus()));
    desktop.frontApplication.app.reset();
    EXPECT_FALSE(desktop.access().focusedText().has_value());

    desktop.setField(kText, kTwo);
    desktop.field->textRole = false;
    desktop.field->editable = Editable::no;
    desktop.field->readable = false; // a button: no text, no selection
    EXPECT_FALSE(desktop.access().focusedText().has_value());
    EXPECT_FALSE(desktop.run(desktop.access().frontAppHasTextFocus()));
}

} // namespace

// After the copy a job without a field to write into anchors its chip at the selection as it is
// then, not as the gesture saw it; a bound job anchors at its own range in the field.
TEST(JobAnchor, UnboundJobsUseTheSelectionAfterTheCopyBoundJobsTheirRange)
{
    FakeDesktop desktop;
    desktop.setField(kText, kTwo);
    web(desktop);
    const auto tap = desktop.access().focusedText();
    ASSERT_TRUE(tap && tap->selectionFrame);
    desktop.field->origin += QPoint(0, 40); // the page scrolled during the copy
    const auto unbound = desktop.access().job(*tap, "two");
    EXPECT_EQ(unbound->anchorFrame(), tap->selectionFrame->translated(0, -40));

    desktop.field->nativeText = true;
    desktop.field->origin -= QPoint(0, 40); // back inside the field's frame
    const auto nativeTap = desktop.access().focusedText();
    ASSERT_TRUE(nativeTap && nativeTap->selectionFrame);
    const auto bound = desktop.access().job(*nativeTap, "two");
    const auto frame = bound->anchorFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->bottomLeft(), nativeTap->selectionFrame->bottomLeft());
    bound->release();
}
