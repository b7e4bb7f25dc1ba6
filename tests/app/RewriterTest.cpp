/*
 * Runs gestures through the rewriter from the tap or hold to the text put back. A job takes its
 * turn in a lane to copy the selection, sends it to the model, then binds the field and shows a
 * chip, and the reply goes into the field or stays on the clipboard while one event reports the
 * outcome. The fixture scripts both ends, the field and the model, and a virtual clock moves
 * everything between them. Tests read the records these leave: requests, written texts, chips and
 * events. Several destroy the rewriter in the middle of a wait, so whatever a suspended coroutine
 * still uses has to outlive it.
 */
#include "Tovrik/pipeline/Rewriter.h"
#include "RowName.h"
#include "Tovrik/desktop/fake/FakeAnnouncer.h"
#include "Tovrik/desktop/fake/FakeFrontApplication.h"
#include "Tovrik/desktop/fake/FakePasteboard.h"
#include "Tovrik/desktop/fake/FakeScreenLayout.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace {

using Outcome = ClientMetricEvent::RewriteOutcome;

// A field the test scripts: what it reports and how each put-back goes.
struct ScriptedField
{
    bool focused = true;
    bool editable = true;
    QString selected = "Helo wrld";
    // Each put-back takes the result at the front, and an empty queue means that the put-back
    // works. A test scripts just the attempts that should end in another way.
    std::deque<PutBackResult> putBacks;
    QStringList written;
    int released = 0;
    bool ended = false; // its application has gone
};

// One is made per job, but they all refer to the single field inside the access object, so counts
// such as released add up over the jobs. The access object must outlive them.
class ScriptedJobText final : public JobText
{
public:
    explicit ScriptedJobText(ScriptedField &field) : m_field(field) {}
    std::optional<QRectF> anchorFrame() const override { return QRectF(300, 400, 80, 18); }
    bool tracksField() const override { return true; }
    bool isFieldFocused() const override { return m_field.focused; }
    QCoro::Task<PutBackResult> putBack(QString result) override
    {
        // Noted before the result is looked up, so the list holds attempts, refused ones included.
        // An empty list means that no put-back was tried at all.
        m_field.written.append(result);
        if (m_field.putBacks.empty())
            co_return PutBackResult::done;
        const PutBackResult next = m_field.putBacks.front();
        m_field.putBacks.pop_front();
        co_return next;
    }
    void release() override { ++m_field.released; }
    bool hasEnded() const override { return m_field.ended; }

private:
    ScriptedField &m_field;
};

// The rewriter takes this type as its template argument. There is no base class, so the names and
// return types here have to match what the rewriter calls. The switches are read at each call,
// which lets a test change the field between jobs or during one.
struct ScriptedAccess
{
    struct Tap
    {
        int field = 0;
    };
    using Text = ScriptedJobText;

    ScriptedField field;
    bool hasFocus = true;
    bool stillFocused = true;
    int bound = 0;       // job texts made
    int focusChecks = 0; // jobs that took their turn in the lane
    // The warm-up's look into the front application takes this long.
    Scheduler *time = nullptr;
    double probeDelay = 0;

    std::optional<Tap> focusedText() { return hasFocus ? std::optional<Tap>(Tap{}) : std::nullopt; }
    QCoro::Task<bool> frontAppHasTextFocus()
    {
        // Without a delay the coroutine ends without suspending. With one, hasFocus is read after
        // the sleep, and the scheduler pointer must have been set before.
        if (probeDelay > 0)
            co_await time->sleep(probeDelay);
        co_return hasFocus;
    }
    bool isStillFocused(const Tap &)
    {
        ++focusChecks;
        return stillFocused;
    }
    std::optional<QRectF> selectionFrame(const Tap &) const { return QRectF(300, 400, 80, 18); }
    std::shared_ptr<ScriptedJobText> job(const Tap &, const QString &)
    {
        ++bound;
        return std::make_shared<ScriptedJobText>(field);
    }
};

// A copy key that puts the field's selection on the clipboard, as a real application would.
class CopyingKeys final : public KeyPoster
{
public:
    CopyingKeys(FakePasteboard &pasteboard, ScriptedField &field) : m_pasteboard(pasteboard), m_field(field)
    {
    }
    QCoro::Task<bool> post(EditKey key, QString) override
    {
        if (key == EditKey::copy) {
            ++copies;
            // An empty selection leaves the clipboard as it was, and the key is still reported as
            // posted. The rewriter gets no other hint that nothing was copied.
            if (!m_field.selected.isEmpty())
                m_pasteboard.copyTextByOtherProgram(m_field.selected);
        }
        co_return true;
    }

    int copies = 0;

private:
    FakePasteboard &m_pasteboard;
    ScriptedField &m_field;
};

// A model that answers after `delay` seconds of virtual time.
class ScriptedModel final : public TextModel
{
public:
    explicit ScriptedModel(Scheduler &scheduler) : m_scheduler(scheduler) {}
    QString name() const override { return "Scripted"; }
    void warm() override { ++warms; }
    QCoro::Task<TextModelResult> rewrite(Rewrite rewrite, QString text, CancelToken token) override
    {
        // Recorded before the wait, so a test can see that a request was made while its answer is
        // still out. If the token is cancelled during the sleep, the sleep returns false and the
        // request ends with Qt's cancel error, without reaching the scripted failure or reply.
        requests.append(text);
        const bool slept = co_await m_scheduler.sleep(delay, token);
        if (!slept) {
            ++cancelled;
            co_return std::unexpected(
                TextModelFailure(NetworkFailure{QNetworkReply::OperationCanceledError, {}}));
        }
        if (failure)
            co_return std::unexpected(*failure);
        // A null reply answers with the text in capitals, so "Helo wrld" comes back as "HELO
        // WRLD". A scripted reply is sent as it stands, even one made of newlines alone.
        co_return ModelReply{reply.isNull() ? text.toUpper() : reply, 10, 12, 5, 50};
    }

    QStringList requests;
    int cancelled = 0;
    int warms = 0;
    double delay = 1.0;
    QString reply;
    std::optional<TextModelFailure> failure;

private:
    Scheduler &m_scheduler;
};

class RewriterTest : public ::testing::Test
{
protected:
    RewriterTest()
    {
        // Set before the preferences are built, so that a lookup of the configuration folder from
        // here on lands in the temporary one. The variable holds for the whole process, and each
        // test points it to its own folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        preferences =
            std::make_unique<Preferences>(std::make_shared<UserDefaults>(config.filePath("preferences.json")),
                                          Preferences::Locales{{"en-US"}, "en"});
        front.app = FrontApp{42, "org.example.Editor"};
        access.time = &time;
        rewriter = std::make_unique<Rewriter<ScriptedAccess>>(parts());
    }

    // Built afresh on each call, so a test can change a hook or the model switch and make another
    // rewriter from the result. The callbacks read the fixture when they run, so a new lastKeyDown
    // counts without rebuilding.
    Rewriter<ScriptedAccess>::Parts parts()
    {
        Rewriter<ScriptedAccess>::Parts p;
        p.model = withModel ? &model : nullptr;
        p.preferences = preferences.get();
        p.access = &access;
        p.clipboard = &clipboard;
        p.pasteboard = &pasteboard;
        p.front = &front;
        p.screens = &screens;
        p.scheduler = &time;
        p.lastKeyDown = [this] { return lastKeyDown; };
        p.metrics = [this](const ClientMetricEvent &event) { events.append(event); };
        // The fixture keeps a share of each chip. Its model can then be read after the job has let
        // go of it, and the length of the list tells how many chips were made.
        p.makeHUD = [this] {
            auto hud = HUDController::make({&screens, &announcer, &time, ChipLook{}});
            huds.append(hud);
            return hud;
        };
        // Not a coroutine itself: the rewriter owns this function, and a menu may outlive it.
        p.pickFromMenu = [this](QList<Rewrite> entries, TriggerSide, ScreenRect) {
            return pick(std::move(entries));
        };
        return p;
    }

    // The entries come by value because a coroutine keeps its parameters in its own frame, where
    // they last through the sleep. On resuming it uses the fixture and not the rewriter, which may
    // be gone by then. An index outside the list, such as -1, counts as a dismissed menu.
    QCoro::Task<std::optional<Rewrite>> pick(QList<Rewrite> entries)
    {
        menus.append(entries);
        if (menuOpenFor > 0)
            co_await time.sleep(menuOpenFor);
        if (menuChoice < 0 || menuChoice >= entries.size())
            co_return std::nullopt;
        co_return entries[menuChoice];
    }

    void rebuildWithoutModel()
    {
        // The switch goes first because parts() reads it. The new rewriter is built before the
        // assignment destroys the old one, so both exist for a moment over the same fakes.
        withModel = false;
        rewriter = std::make_unique<Rewriter<ScriptedAccess>>(parts());
    }

    // Gives no outcome for zero events and none for two or more, so comparing the result with an
    // outcome also checks that exactly one event was reported. A test that runs another job has to
    // clear the events first.
    std::optional<Outcome> onlyOutcome() const
    {
        if (events.size() != 1)
            return std::nullopt;
        return std::get<ClientMetricEvent::RewriteEvent>(events[0].value).outcome;
    }

    QTemporaryDir config;
    // The uptime starts at 500, the number the typing test counts from. With lastKeyDown at 0 the
    // last key is long past, so writes in the other tests need not wait for quiet.
    VirtualScheduler time{500.0};
    ScriptedAccess access;
    FakePasteboard pasteboard;
    CopyingKeys keys{pasteboard, access.field};
    FakeFrontApplication front;
    FakeScreenLayout screens;
    FakeAnnouncer announcer;
    // Built from the four members named here, so it has to be declared after them.
    Clipboard clipboard{pasteboard, keys, front, time};
    ScriptedModel model{time};
    bool withModel = true;
    std::unique_ptr<Preferences> preferences;
    double lastKeyDown = 0;
    QList<ClientMetricEvent> events;
    QList<std::shared_ptr<HUDController>> huds;
    QList<QList<Rewrite>> menus;
    int menuChoice = 0;
    double menuOpenFor = 0; // seconds before the user picks
    // Declared last so that it is destroyed first. It holds pointers to the members above, and its
    // jobs release their field as they go.
    std::unique_ptr<Rewriter<ScriptedAccess>> rewriter;
};

TEST_F(RewriterTest, RightDoubleTapCorrectsAndRestoresTheUsersClipboard)
{
    // The copy key replaces this text with the selection, so finding it again at the end shows
    // that the clipboard was restored. The 5 s below cover the copy, the model's one second and
    // the write.
    pasteboard.copyTextByOtherProgram("the user's own clipboard");
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    EXPECT_EQ(rewriter->inFlight(), 1) << "counted the moment the gesture arrives";
    time.advance(5);
    EXPECT_EQ(model.requests, QStringList{"Helo wrld"});
    EXPECT_EQ(access.field.written, QStringList{"HELO WRLD"});
    EXPECT_EQ(onlyOutcome(), Outcome::applied);
    EXPECT_EQ(pasteboard.readText(), "the user's own clipboard");
    EXPECT_EQ(rewriter->inFlight(), 0);
    EXPECT_EQ(access.field.released, 1);
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds[0]->model().state(), HUDState::done());
    EXPECT_TRUE(announcer.spoken.contains("Correcting"));
}

struct EndingCase
{
    const char *name;
    std::optional<TextModelFailure> failure;
    QString reply;
    // What the field answers to the write. None leaves the queue empty, for the rows that script
    // nothing about the write.
    std::optional<PutBackResult> putBack;
    HUDState chip;
    Outcome outcome;
    bool onClipboard; // the result is left on the clipboard
};

using Rows::PrintTo;

class JobEndings : public RewriterTest, public ::testing::WithParamInterface<EndingCase>
{
};

// Each row runs a whole job on the default selection. The rows that leave the result on the
// clipboard script no reply, so the text to find there is the selection in capitals; in the others
// the clipboard must read "before" again.
TEST_P(JobEndings, ChipOutcomeAndClipboard)
{
    const EndingCase &c = GetParam();
    model.failure = c.failure;
    model.reply = c.reply;
    if (c.putBack)
        access.field.putBacks.push_back(*c.putBack);
    pasteboard.copyTextByOtherProgram("before");
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(5);
    ASSERT_FALSE(huds.isEmpty());
    EXPECT_EQ(huds.last()->model().state(), c.chip);
    EXPECT_EQ(onlyOutcome(), c.outcome);
    EXPECT_EQ(pasteboard.readText(), c.onClipboard ? QString("HELO WRLD") : QString("before"));
}

// The columns are name, failure, reply, put-back result, chip, outcome and clipboard. Chip and
// outcome are checked apart because they do not map one to one: kept and mismatch show the same
// chip but report different outcomes, while the failures share the outcome error and differ in
// their words. A reply equal to the selection counts as applied.
INSTANTIATE_TEST_SUITE_P(
    Table, JobEndings,
    ::testing::Values(
        EndingCase{"applied", {}, {}, PutBackResult::done, HUDState::done(), Outcome::applied, false},
        EndingCase{"kept", {}, {}, PutBackResult::kept, HUDState::copied(), Outcome::copied, true},
        EndingCase{
            "mismatch", {}, {}, PutBackResult::mismatch, HUDState::copied(), Outcome::mismatched, true},
        EndingCase{"unread", {}, {}, PutBackResult::unread, HUDState::copied(), Outcome::copied, false},
        EndingCase{"newerCopy",
                   {},
                   {},
                   PutBackResult::newerCopy,
                   HUDState::failed("Not pasted"),
                   Outcome::notPasted,
                   false},
        EndingCase{"sameAsSelection", {}, "Helo wrld", {}, HUDState::done(), Outcome::applied, false},
        EndingCase{"onlyNewlines",
                   {},
                   "\n\n",
                   {},
                   HUDState::failed("The model sent back nothing"),
                   Outcome::error,
                   false},
        EndingCase{"timedOut",
                   TextModelFailure(NetworkFailure{QNetworkReply::TimeoutError, {}}),
                   {},
                   {},
                   HUDState::failed("The model took too long"),
                   Outcome::error,
                   false},
        EndingCase{"offline",
                   TextModelFailure(NetworkFailure{QNetworkReply::HostNotFoundError, {}}),
                   {},
                   {},
                   HUDState::failed("You're offline"),
                   Outcome::error,
                   false},
        EndingCase{"connectionLost",
                   TextModelFailure(NetworkFailure{QNetworkReply::RemoteHostClosedError, {}}),
                   {},
                   {},
                   HUDState::failed("You're offline"),
                   Outcome::error,
                   false},
        EndingCase{"tooLong",
                   TextModelFailure(ModelError::tooLong()),
                   {},
                   {},
                   HUDState::failed("Too long"),
                   Outcome::error,
                   false},
        EndingCase{"signedOut",
                   TextModelFailure(ModelError::signedOut()),
                   {},
                   {},
                   HUDState::failed("Sign in to use Tovrik"),
                   Outcome::error,
                   false},
        EndingCase{"http",
                   TextModelFailure(ModelError::http(500, std::nullopt)),
                   {},
                   {},
                   HUDState::failed("Something went wrong"),
                   Outcome::error,
                   false},
        EndingCase{"decoding",
                   TextModelFailure(DecodingFailure{"bad json"}),
                   {},
                   {},
                   HUDState::failed("Something went wrong"),
                   Outcome::error,
                   false}),
    RowName());

// Three ways to end before a job exists, run one after the other on the same rewriter. The
// selection is still blank in the second, so its chip also shows that lost focus takes precedence
// over a blank selection. The empty lists at the end cover all three.
TEST_F(RewriterTest, EarlyEndingsMakeNoJobAndNoEvent)
{
    access.field.selected = "   \n ";
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(2);
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds[0]->model().state(), HUDState::nothingSelected());

    access.stillFocused = false;
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(2);
    ASSERT_EQ(huds.size(), 2);
    EXPECT_EQ(huds[1]->model().state(), HUDState::failed("Selection changed, try again"));

    access.hasFocus = false;
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(2);
    EXPECT_EQ(huds.size(), 2) << "no focused field: no chip at all";
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(model.requests.isEmpty());
}

TEST_F(RewriterTest, NoModelEndsEveryJobWithItsChipText)
{
    // The fixture's first rewriter has a model, so it is replaced before the gesture. Unlike the
    // early endings, this one does report an event: the job exists and fails for want of a model.
    rebuildWithoutModel();
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::left));
    time.advance(2);
    EXPECT_EQ(huds.last()->model().state(), HUDState::failed("No model configured"));
    EXPECT_EQ(onlyOutcome(), Outcome::error);
}

TEST_F(RewriterTest, StopDuringTheRequestWritesNothingAndReportsOnce)
{
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(0.5);
    ASSERT_EQ(huds.size(), 1);
    // A copy, because stopping clears the action in the chip's model. It is taken at 0.5 s, while
    // the one-second request is still out. The 10 s that follow go past the moment of the answer,
    // so a late reply that wrote or reported again would show.
    const auto stop = huds[0]->model().stop();
    ASSERT_TRUE(stop);
    stop();
    time.advance(10);
    EXPECT_TRUE(access.field.written.isEmpty());
    EXPECT_EQ(onlyOutcome(), Outcome::stopped);
    EXPECT_EQ(announcer.spoken.last(), "Stopped");
    EXPECT_EQ(access.field.released, 1) << "a stopped job still closes";
    EXPECT_EQ(rewriter->inFlight(), 0);
}

// The user closes the window while the request runs: the job ends within a check, not when the
// request ends; nothing is written or left on the clipboard, and the job still closes.
TEST_F(RewriterTest, AJobWhoseApplicationEndedEndsAtOnce)
{
    // With the answer 30 s away, an event right after the next check can come from nothing but the
    // job noticing that its application has gone. The 60 s at the end pass the time of the answer,
    // and the count must still be one.
    model.delay = 30;
    pasteboard.copyTextByOtherProgram("the user's own clipboard");
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(1);
    ASSERT_EQ(huds.size(), 1);
    EXPECT_TRUE(events.isEmpty());
    access.field.ended = true;
    time.advance(RewriterRules::targetCheck);
    EXPECT_EQ(onlyOutcome(), Outcome::stopped);
    EXPECT_EQ(rewriter->inFlight(), 0) << "the request was cancelled, not waited for";
    EXPECT_EQ(access.field.released, 1);
    EXPECT_FALSE(huds[0]->model().isVisible());
    time.advance(60);
    EXPECT_TRUE(access.field.written.isEmpty());
    EXPECT_EQ(pasteboard.readText(), "the user's own clipboard");
    EXPECT_EQ(events.size(), 1);
}

// The program ends mid-job: the rewriter goes while a request runs and another job waits for its
// copy. What resumes afterwards finds its job stopped and writes, reports and touches nothing.
TEST_F(RewriterTest, ARewriterGoneMidJobLeavesNothingRunning)
{
    // After 1 s the first job has its request out. No time passes between the second gesture and
    // the reset, so the second job is still at its copy and has bound no field. That is why one
    // release and one request are expected, not two.
    model.delay = 30;
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(1);
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::left));
    rewriter.reset();
    EXPECT_EQ(access.field.released, 1) << "the job let go of its field while the access existed";
    time.advance(60);
    EXPECT_TRUE(access.field.written.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(model.requests.size(), 1) << "the job that was copying never asked the model";
}

// The request leaves before the field is bound and the chip shown, and they wait for it to be on
// its way; a rewriter that goes meanwhile cancels the request and leaves no job behind.
TEST_F(RewriterTest, TheRequestLeavesBeforeTheFieldIsBoundAndTheChipShown)
{
    // The order of the two runs matters. The count of cancelled requests is not cleared between
    // them; the plain run comes first and cancels nothing, so the 1 expected later belongs to the
    // second run.
    for (const bool goneWhileLeaving : {false, true}) {
        SCOPED_TRACE(goneWhileLeaving ? "the rewriter goes while the request leaves" : "the request leaves");
        model.requests.clear();
        huds.clear();
        access.bound = 0;
        access.field.written.clear();
        events.clear();
        std::optional<std::pair<qsizetype, int>> seen; // requests made, job texts bound
        int chipsThen = -1;
        auto p = parts();
        // The job waits on this coroutine after handing its request to the model. The counts are
        // noted on entry, before the sleep. Nothing captured may be used after the sleep, since
        // the rewriter owns the closure that holds the captures and may be gone by then.
        p.requestSent = [&](double atMost) -> QCoro::Task<> {
            seen = {model.requests.size(), access.bound};
            chipsThen = int(huds.size());
            EXPECT_GT(atMost, 0);
            co_await time.sleep(0.5);
        };
        rewriter = std::make_unique<Rewriter<ScriptedAccess>>(std::move(p));
        rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
        // A quarter of a second is enough to reach the 0.5 s wait and too short to pass its end,
        // so the checks below see the job held there.
        time.advance(0.25);
        ASSERT_TRUE(seen.has_value()) << "the job waits for its request to leave";
        EXPECT_EQ(seen->first, 1) << "the request was made first";
        EXPECT_EQ(seen->second, 0) << "the field is bound after the request left";
        EXPECT_EQ(chipsThen, 0) << "the chip comes after the request left";
        if (goneWhileLeaving)
            rewriter.reset();
        time.advance(5);
        if (goneWhileLeaving) {
            EXPECT_EQ(model.cancelled, 1) << "the request of a job never made is cancelled";
            EXPECT_EQ(access.bound, 0);
            EXPECT_TRUE(huds.isEmpty());
            EXPECT_TRUE(access.field.written.isEmpty());
            EXPECT_TRUE(events.isEmpty());
        } else {
            EXPECT_EQ(access.bound, 1);
            EXPECT_EQ(access.field.written, QStringList{"HELO WRLD"});
            EXPECT_EQ(onlyOutcome(), Outcome::applied);
            EXPECT_EQ(model.requests.size(), 1) << "one request per job";
        }
    }
}

TEST_F(RewriterTest, WriteWaitsForQuietKeysAndGivesUpAfterEightSeconds)
{
    // The user types until 503.0 (uptime): the reply lands at 501, the write at 503.4.
    lastKeyDown = 503.0;
    // The two checks fall at 502.9 and 503.5. At the first the reply has been there for almost two
    // seconds, so what holds the write back is the last key at 503.0 and the 0.4 s of quiet that
    // must follow it.
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(2.9);
    EXPECT_TRUE(access.field.written.isEmpty());
    time.advance(0.6);
    EXPECT_EQ(access.field.written, QStringList{"HELO WRLD"});

    // Typing past the 8 s deadline: the result goes to the clipboard.
    events.clear();
    access.field.written.clear();
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    // A hundred steps of 0.1 s make 10 s, more than the one-second answer and the 8 s deadline
    // together. The last key is at most 0.1 s old throughout, less than the 0.4 s of quiet a write
    // needs, so the deadline is what ends the wait.
    for (int i = 0; i < 100; ++i) {
        lastKeyDown = time.uptime();
        time.advance(0.1);
    }
    EXPECT_TRUE(access.field.written.isEmpty());
    EXPECT_EQ(onlyOutcome(), Outcome::copied);
    EXPECT_EQ(pasteboard.readText(), "HELO WRLD");
}

TEST_F(RewriterTest, SecondLeftDoubleTapRestoresTheOriginalWithoutARequest)
{
    model.reply = "Bonjour le monde";
    access.field.selected = "Hello world";
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::left));
    time.advance(3);
    EXPECT_EQ(access.field.written, QStringList{"Bonjour le monde"});

    // The selection is now the text that the first job wrote. The same gesture recognises it and
    // puts back the text it was made from, so the request count stays at 1.
    access.field.selected = "Bonjour le monde";
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::left));
    time.advance(3);
    EXPECT_EQ(model.requests.size(), 1) << "the revert asks no server";
    EXPECT_EQ(access.field.written.last(), "Hello world");

    // Ten minutes later the memory is gone and the server is asked again.
    time.advance(600);
    // The selection is still the French text, which a remembered translation would match without a
    // request. The second request shows that the pair has been forgotten.
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::left));
    time.advance(3);
    EXPECT_EQ(model.requests.size(), 2);
}

TEST_F(RewriterTest, TwoQuickJobsCopyInTurnAndRequestAtOnce)
{
    // Each answer takes 2 s and the check comes after 1 s, so two requests on record by then must
    // overlap. The copies cannot, because both go through the one clipboard. A job that waits for
    // its turn to copy already counts as in flight.
    model.delay = 2.0;
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    EXPECT_EQ(rewriter->inFlight(), 2);
    time.advance(1.0);
    EXPECT_EQ(model.requests.size(), 2) << "both requests run while neither has answered";
    time.advance(5);
    EXPECT_EQ(access.field.written.size(), 2);
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(rewriter->inFlight(), 0);
}

TEST_F(RewriterTest, HoldArmsAReadyChipAndItsReleaseRunsThePickedEntry)
{
    menuChoice = 1; // the second shown style
    // Arming shows the chip while the key is still held, and the release then arrives as a long
    // press that opens the menu. The rewriter is busy from the arming on, although no job exists
    // yet.
    rewriter->handle(TriggerGestureDetector::Gesture::armed(TriggerSide::right));
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds[0]->model().state(), HUDState::ready(TriggerSide::right));
    EXPECT_TRUE(rewriter->isBusy());
    rewriter->handle(TriggerGestureDetector::Gesture::longPress(TriggerSide::right));
    time.advance(3);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0].size(), 4);
    EXPECT_EQ(std::get<ClientMetricEvent::RewriteEvent>(events.value(0).value).kind,
              ClientMetricEvent::RewriteKind::restyle);
    EXPECT_FALSE(rewriter->isBusy());

    // The event count stays at the 1 that the first hold left, so a dismissed menu neither runs
    // nor reports anything.
    menuChoice = -1; // dismissed: no job
    rewriter->handle(TriggerGestureDetector::Gesture::longPress(TriggerSide::left));
    time.advance(3);
    EXPECT_EQ(events.size(), 1);
    EXPECT_EQ(rewriter->inFlight(), 0);
}

TEST_F(RewriterTest, SwitchedOffGesturesAndPausesDoNothing)
{
    // This switches off the right double tap alone. The single chip below comes from the armed
    // hold on the same side, and no job is in flight because arming does not start one.
    preferences->setActionsOff({Preferences::Action::correct});
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    rewriter->handle(TriggerGestureDetector::Gesture::armed(TriggerSide::right));
    EXPECT_EQ(huds.size(), 1) << "the right hold still works with its double tap off";
    EXPECT_EQ(rewriter->inFlight(), 0);

    preferences->setIsPaused(true);
    // The chip of the armed hold is still up here. The gesture starts no job while paused but ends
    // the hold, and a second is enough for that chip to fade and its window to close.
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::left));
    EXPECT_FALSE(rewriter->isArmed()) << "any gesture while paused drops the armed hold";
    time.advance(1);
    EXPECT_FALSE(huds[0]->isWindowShown());

    preferences->setIsPaused(false);
    preferences->setTurnOffIn({"org.example.Editor"});
    EXPECT_TRUE(rewriter->isTurnedOff());
    front.app = FrontApp{7, ""};
    EXPECT_FALSE(rewriter->isTurnedOff()) << "an application without an identifier never turns gestures off";
}

TEST_F(RewriterTest, WarmUpOnlyWithATextField)
{
    // The probe has no delay in this test, so the first call has read hasFocus before the next
    // line turns it off. One warm in all means that the second call stopped at the missing field.
    rewriter->warmUp(&model);
    access.hasFocus = false;
    rewriter->warmUp(&model);
    time.advance(0.1);
    EXPECT_EQ(model.warms, 1);
}

// The defaults describe the press that warms the model. Each other row changes one condition and
// expects 0, so a failing row names the condition that was not heeded.
struct ShiftPressCase
{
    const char *name;
    bool withModel = true;
    bool paused = false;
    bool turnedOffHere = false;
    bool textField = true;
    int warms = 1;
};

// GoogleTest finds this function through the type of its argument and prints the row's name
// instead of its raw bytes.
void PrintTo(const ShiftPressCase &c, std::ostream *os)
{
    *os << c.name;
}

class ShiftPressWarmUp : public RewriterTest, public ::testing::WithParamInterface<ShiftPressCase>
{
};

// Every Shift press warms the model, but only where a gesture would act and a text field waits.
TEST_P(ShiftPressWarmUp, WarmsOnlyWhereAGestureWouldAct)
{
    const ShiftPressCase &c = GetParam();
    if (!c.withModel)
        rebuildWithoutModel();
    preferences->setIsPaused(c.paused);
    if (c.turnedOffHere)
        preferences->setTurnOffIn({"org.example.Editor"});
    access.hasFocus = c.textField;
    // The probe takes 0.05 s, so a warm seen right after the press would mean that it was not
    // waited for. The 0.1 s below let it finish.
    access.probeDelay = 0.05;
    rewriter->triggerDown();
    EXPECT_EQ(model.warms, 0) << "the look into the front application comes first";
    time.advance(0.1);
    EXPECT_EQ(model.warms, c.warms);
}

INSTANTIATE_TEST_SUITE_P(Table, ShiftPressWarmUp,
                         ::testing::Values(ShiftPressCase{"aTextFieldWithAModel"},
                                           ShiftPressCase{"noModel", false, false, false, true, 0},
                                           ShiftPressCase{"paused", true, true, false, true, 0},
                                           ShiftPressCase{"turnedOffHere", true, false, true, true, 0},
                                           ShiftPressCase{"noTextField", true, false, false, false, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Where a task of the rewriter waits when the program ends under it.
enum class Waiting { forTheLane, inTheHoldMenu, forTheWarmUpsProbe, withItsStopButtonKept };

struct GoneCase
{
    const char *name;
    Waiting where;
};

void PrintTo(const GoneCase &c, std::ostream *os)
{
    *os << c.name;
}

class RewriterGoneWhileWaiting : public RewriterTest, public ::testing::WithParamInterface<GoneCase>
{
};

// Whatever resumes after the rewriter has gone finds it gone and touches nothing of it: no lane
// turn is taken, no menu pick becomes a job, no model is warmed, no stop is reported. (The
// sanitizer build turns any touch into a failure.)
TEST_P(RewriterGoneWhileWaiting, TouchesNothingOnceItResumes)
{
    // The answer is 30 s away and the clock moves 60 s after the reset, so no reply has come when
    // the rewriter goes, and each pending wait has had its moment to resume by the end.
    model.delay = 30;
    std::function<void()> stop;
    switch (GetParam().where) {
    case Waiting::forTheLane:
        // The first job copies inside the lane; the second waits for its turn behind it.
        rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
        rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
        // One check means that just the first job has entered the lane. With two, the second would
        // no longer be waiting and the case would not test what its name says.
        ASSERT_EQ(access.focusChecks, 1);
        break;
    case Waiting::inTheHoldMenu:
        // The menu will return an entry, as menuChoice is 0. The empty event list at the end is
        // then due to the rewriter being gone and not to a dismissed menu.
        menuOpenFor = 1;
        rewriter->handle(TriggerGestureDetector::Gesture::longPress(TriggerSide::right));
        ASSERT_EQ(menus.size(), 1);
        break;
    case Waiting::forTheWarmUpsProbe:
        // A text field stays focused, so the probe answers yes after the rewriter has gone. A
        // model that is still not warmed shows that this answer was dropped.
        access.probeDelay = 0.5;
        rewriter->triggerDown();
        break;
    case Waiting::withItsStopButtonKept:
        rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
        time.advance(1);
        ASSERT_EQ(huds.size(), 1);
        // Kept beyond the rewriter, as a button still on the screen would keep it, and called
        // after the reset. It must then do nothing, not even report a stop.
        stop = huds[0]->model().stop();
        ASSERT_TRUE(stop);
        break;
    }
    // Taken just before the reset, since the first job may have copied by then. The count must not
    // grow from here, whatever it is. The focus checks may stand at 1 for the same reason.
    const int copies = keys.copies;
    rewriter.reset();
    if (stop)
        stop();
    time.advance(60);
    EXPECT_EQ(keys.copies, copies) << "no copy after the rewriter went";
    EXPECT_LE(access.focusChecks, 1) << "no job took a lane turn after the rewriter went";
    EXPECT_EQ(model.warms, 0);
    EXPECT_TRUE(access.field.written.isEmpty());
    EXPECT_TRUE(events.isEmpty()) << "nothing reported, not even a stop";
}

INSTANTIATE_TEST_SUITE_P(Table, RewriterGoneWhileWaiting,
                         ::testing::Values(GoneCase{"forTheLane", Waiting::forTheLane},
                                           GoneCase{"inTheHoldMenu", Waiting::inTheHoldMenu},
                                           GoneCase{"forTheWarmUpsProbe", Waiting::forTheWarmUpsProbe},
                                           GoneCase{"withItsStopButtonKept", Waiting::withItsStopButtonKept}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RewriterTest, LongJobsReportTheCappedDuration)
{
    // The answer takes 720 s and the clock moves 780 s, so the job ends by itself. It ran longer
    // than the cap of ten minutes, and the event says 600000 ms instead of 720000 or more.
    model.delay = 12 * 60;
    rewriter->handle(TriggerGestureDetector::Gesture::doubleTap(TriggerSide::right));
    time.advance(13 * 60);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(std::get<ClientMetricEvent::RewriteEvent>(events[0].value).durationMs, 600000);
}

} // namespace
