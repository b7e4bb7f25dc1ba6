/*
 * Turns recognised Shift gestures into text jobs and carries each one from copying the selection,
 * through the model's request, to writing the result back. A double tap or a menu pick leads to
 * `run`, which makes the job, runs it and closes it. Copies and writes take turns in `m_lane`,
 * while the model's request and the wait for quiet keys stay outside it, so a slow reply doesn't
 * hold up another job's copy. A stopped job is marked by `m_isStopped`, which is read again after
 * the reply and throughout the delivery.
 */
#include "Tovrik/pipeline/Rewriter.h"

#include "Tovrik/desktop/Clipboard.h"
#include "Tovrik/desktop/FrontApplication.h"
#include "Tovrik/desktop/Screens.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRewrite, "app.tovrik.Tovrik.rewrite")

namespace {

using Kind = ClientMetricEvent::RewriteKind;
using Outcome = ClientMetricEvent::RewriteOutcome;

// `correct` breaks out to the final return, so the function still returns a value for a kind
// outside the enum.
Kind metricsKind(const Rewrite &rewrite)
{
    switch (rewrite.kind()) {
    case Rewrite::Kind::translate:
        return Kind::translate;
    case Rewrite::Kind::translateInto:
        return Kind::translateInto;
    case Rewrite::Kind::restyle:
        return Kind::restyle;
    case Rewrite::Kind::correct:
        break;
    }
    return Kind::correct;
}

// Decides the chip's wording and whether a result is remembered for reverting. The lookup in that
// memory is narrower: `runJob` makes it for `translate` alone.
bool translates(const Rewrite &rewrite)
{
    return rewrite.kind() == Rewrite::Kind::translate || rewrite.kind() == Rewrite::Kind::translateInto;
}

QString noModelText()
{
    //: The chip, in a build with no server set
    return QCoreApplication::translate("Rewriter", "No model configured");
}

QString emptyReplyText()
{
    //: The chip, when the model's reply was empty
    return QCoreApplication::translate("Rewriter", "The model sent back nothing");
}

QString selectionChangedText()
{
    //: The chip, when the selection moved before Tovrik read it
    return QCoreApplication::translate("Rewriter", "Selection changed, try again");
}

QString notPastedText()
{
    //: The chip, when the app in front never took the result and another copy replaced it on the clipboard
    return QCoreApplication::translate("Rewriter", "Not pasted");
}

// A missing count is logged as -1, which keeps it apart from a real count of 0.
QString number(const std::optional<qint64> &value)
{
    return QString::number(value.value_or(-1));
}

} // namespace

// ---- Job -------------------------------------------------------------------------------------

Job::Job(std::unique_ptr<JobText> text, QString selection, std::shared_ptr<HUDController> hud,
         ClientMetricEvent::RewriteKind kind, double started)
    : m_text(std::move(text))
    , m_selection(std::move(selection))
    , m_hud(std::move(hud))
    , m_kind(kind)
    , m_started(started)
{
}

// Covers a job dropped without an explicit close. After the one in `run` this does nothing more,
// as `m_closed` is already set.
Job::~Job()
{
    close();
}

// The interval is in seconds and QTimer wants milliseconds: 0.1 becomes 100. A second call
// replaces the earlier timer.
void Job::startFollowing()
{
    m_follower = std::make_unique<QTimer>();
    m_follower->setInterval(int(Rewriter::followInterval * 1000));
    QObject::connect(m_follower.get(), &QTimer::timeout, this, [self = QPointer<Job>(this)] {
        Q_ASSERT(QThread::isMainThread());
        if (self)
            self->follow();
    });
    m_follower->start();
}

void Job::stopFollowing()
{
    if (m_follower) {
        m_follower->stop();
        m_follower.reset();
    }
}

// Without an anchor the chip is hidden but keeps its last place. When the anchor returns, the chip
// is moved first and shown second, so it doesn't appear at the old spot. `setOnScreen` is called
// just when the visibility changes, not on each tick.
void Job::follow()
{
    const std::optional<Rect> anchor = m_text->anchorFrame();
    if (anchor)
        m_hud->place(*anchor);
    if (anchor.has_value() != m_hud->model().isOnScreen())
        m_hud->setOnScreen(anchor.has_value());
}

// Ends the chip's life with a result or a failure. After a stop it does nothing, because `stop`
// has already dealt with the chip. The text is not released here; that is left to `close`.
void Job::finish(const HUDState &state)
{
    if (m_isStopped)
        return;
    stopFollowing();
    m_hud->clearStop();
    m_hud->setState(state);
    m_hud->announce(state);
    m_hud->hide(state.hideDelay().value_or(0));
}

void Job::close()
{
    stopFollowing();
    // The flag is set before the release, so a repeated or nested call can't release the text
    // twice.
    if (!m_closed && m_text) {
        m_closed = true;
        m_text->release();
    }
}

// ---- Rewriter: dispatch ----------------------------------------------------------------------

Rewriter::Rewriter(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
}

Rewriter::~Rewriter()
{
    *m_alive = false;
}

double Rewriter::now() const
{
    return m_parts.scheduler->clock().continuous();
}

// Compared with `lastKeyDown`, which counts in uptime. Deadlines, job durations and the age of
// remembered translations use `now` instead; the two clocks must not be mixed in one subtraction.
double Rewriter::uptime() const
{
    return m_parts.scheduler->clock().uptime();
}

// A pause applies everywhere. Otherwise the front application's identifier decides, and when there
// is none, gestures stay on.
bool Rewriter::isTurnedOff() const
{
    if (m_parts.preferences->isPaused())
        return true;
    const std::optional<QString> id = m_parts.front ? m_parts.front->frontIdentifier() : std::nullopt;
    return id && m_parts.preferences->turnOffIn().contains(*id);
}

QCoro::Task<> Rewriter::warmUp(TextModel *model)
{
    if (!model)
        co_return;
    const bool hasFocus = co_await m_parts.access->frontAppHasTextFocus();
    if (hasFocus)
        model->warm();
}

// Falls back to a rectangle of no size at the pointer when the selection has no known frame.
Rect Rewriter::anchor(const FocusedText &tap) const
{
    if (const auto frame = m_parts.access->selectionFrame(tap))
        return *frame;
    const Point mouse = m_parts.screens ? m_parts.screens->pointer() : Point{};
    return Rect{mouse.x, mouse.y, 0, 0};
}

// The right side corrects and the left translates. None means that the action is switched off;
// `handle` then returns before it looks at the focused text. The languages are read at each
// gesture, so a changed preference applies to the next one.
std::optional<Rewrite> Rewriter::doubleTapRewrite(TriggerSide side) const
{
    const Preferences &prefs = *m_parts.preferences;
    if (side == TriggerSide::right) {
        if (prefs.actionsOff().contains(Preferences::Action::correct))
            return std::nullopt;
        return Rewrite::correct();
    }
    if (prefs.actionsOff().contains(Preferences::Action::translate))
        return std::nullopt;
    const LanguagePair languages = prefs.languages();
    return Rewrite::translate(languages.currentPrimary(), languages.currentSecondary());
}

QList<Rewrite> Rewriter::menuEntries(TriggerSide side) const
{
    return m_parts.preferences->menu(side);
}

// The turned-off test comes before the kind of gesture, so a hold armed before a pause loses its
// chip instead of opening a menu.
void Rewriter::handle(const TriggerGestureDetector::Gesture &gesture)
{
    if (isTurnedOff()) {
        disarm();
        return;
    }
    switch (gesture.kind) {
    case TriggerGestureDetector::Gesture::Kind::doubleTap: {
        const std::optional<Rewrite> rewrite = doubleTapRewrite(gesture.side);
        if (!rewrite)
            return;
        // The focus is noted at the moment of the gesture, since the job may have to wait for the
        // lane; `makeJob` later checks that it still holds.
        const std::optional<FocusedText> tap = m_parts.access->focusedText();
        if (!tap)
            return;
        // Counted at once, so the busy test never reads idle while a job is starting.
        ++m_inFlight;
        // Not awaited: a QCoro task starts at once and runs on after this method returns. Its
        // parameters are taken by value because these locals are gone by then.
        doubleTapTask(*rewrite, *tap);
        return;
    }
    case TriggerGestureDetector::Gesture::Kind::armed:
        arm(gesture.side);
        return;
    case TriggerGestureDetector::Gesture::Kind::longPress:
        pick(gesture.side);
        return;
    case TriggerGestureDetector::Gesture::Kind::disarmed:
        disarm();
        return;
    }
}

void Rewriter::disarm()
{
    if (m_armed) {
        m_armed->hud->hide(0);
        m_armed.reset();
    }
}

QCoro::Task<> Rewriter::doubleTapTask(Rewrite rewrite, FocusedText tap)
{
    co_await run(std::move(rewrite), std::move(tap));
    --m_inFlight;
}

Preferences::Action holdAction(TriggerSide side)
{
    return side == TriggerSide::right ? Preferences::Action::rewriteAs : Preferences::Action::translateInto;
}

// Dropping the earlier hold first keeps at most one armed. The focused text is stored with the
// chip, so that `pick` works on what had the focus when the hold began.
void Rewriter::arm(TriggerSide side)
{
    disarm();
    if (m_parts.preferences->actionsOff().contains(holdAction(side)))
        return;
    if (menuEntries(side).isEmpty())
        return;
    const std::optional<FocusedText> tap = m_parts.access->focusedText();
    if (!tap)
        return;
    auto hud = m_parts.makeHUD();
    hud->show(HUDState::ready(side), anchor(*tap));
    m_armed = Armed{side, *tap, std::move(hud)};
}

void Rewriter::pick(TriggerSide side)
{
    // Emptied before any of the returns below, so no path leaves a hold armed or its chip showing.
    std::optional<Armed> taken = std::exchange(m_armed, std::nullopt);
    if (taken)
        taken->hud->hide(0);
    const QList<Rewrite> choices = menuEntries(side);
    if (m_parts.preferences->actionsOff().contains(holdAction(side)) || choices.isEmpty())
        return;
    std::optional<FocusedText> tap;
    // The stored text serves only a press of the same side. If the left was armed and the right is
    // reported, the focus is read afresh.
    if (taken && taken->side == side)
        tap = taken->tap;
    else
        tap = m_parts.access->focusedText();
    if (!tap)
        return;
    ++m_inFlight;
    holdTask(choices, side, *tap, anchor(*tap));
}

QCoro::Task<> Rewriter::holdTask(QList<Rewrite> choices, TriggerSide side, FocusedText tap, Rect at)
{
    // The menu is awaited outside the lane, so other jobs go on while it is open. A menu closed
    // without a choice gives none, and only the count goes down.
    const std::optional<Rewrite> picked = co_await m_parts.pickFromMenu(choices, side, at);
    if (picked)
        co_await run(*picked, std::move(tap));
    --m_inFlight;
}

// ---- Rewriter: jobs --------------------------------------------------------------------------

QCoro::Task<> Rewriter::run(Rewrite rewrite, FocusedText tap)
{
    // Read before the lane is entered, so the reported duration includes the wait for a turn.
    const double started = now();
    // The body may refer to this frame's locals because the frame stays suspended until the lane
    // has finished with it. The turn ends once the job is made and its chip shown.
    std::shared_ptr<Job> job = co_await m_lane.run([&]() { return makeJob(rewrite, tap, started); });
    if (!job)
        co_return;
    co_await runJob(job, rewrite);
    // Reached after a stop or a failure too, so the text is released now rather than when the last
    // reference to the job goes.
    job->close();
}

// Returns null when there is nothing to work on; the chip has then already told the user why, so
// `run` just leaves.
QCoro::Task<std::shared_ptr<Job>> Rewriter::makeJob(const Rewrite &rewrite, const FocusedText &tap, double started)
{
    // The focus may have moved while the job waited for its turn, and the copy would then take
    // some other text.
    if (!m_parts.access->isStillFocused(tap)) {
        m_parts.makeHUD()->show(HUDState::failed(selectionChangedText()), anchor(tap));
        co_return nullptr;
    }

    std::optional<QString> copied;
    {
        // The user's clipboard comes back whatever the copy gave.
        const Clipboard::Snapshot saved = m_parts.clipboard->snapshot();
        // Snapshot, copy and restore must share one lane turn: a second job's snapshot taken in
        // between would save this job's copy as the user's clipboard.
        copied = co_await m_parts.clipboard->copySelection(copyTimeout);
        m_parts.clipboard->restore(saved);
    }
    // A selection of blanks or line breaks alone counts as nothing. The trimming is for this test
    // only; the job gets the text as copied.
    if (!copied || copied->trimmed().isEmpty()) {
        m_parts.makeHUD()->show(HUDState::nothingSelected(), anchor(tap));
        co_return nullptr;
    }

    std::unique_ptr<JobText> text = m_parts.access->job(tap, *copied);
    auto hud = m_parts.makeHUD();
    const Rect at = text->anchorFrame().value_or(anchor(tap));
    hud->show(translates(rewrite) ? HUDState::translating() : HUDState::correcting(), at);
    // Asked before the move below, which leaves `text` empty.
    const bool tracks = text->tracksField();
    auto job = std::make_shared<Job>(std::move(text), *copied, std::move(hud), metricsKind(rewrite), started);

    // The job holds the chip and the chip holds this action, so a strong pointer here would keep
    // both alive for good.
    job->hud().setStopAction([self = QPointer<Rewriter>(this), weak = std::weak_ptr<Job>(job)] {
        auto strong = weak.lock();
        if (self && strong)
            self->stop(*strong);
    });
    if (tracks)
        job->startFollowing();
    co_return job;
}

QCoro::Task<> Rewriter::runJob(std::shared_ptr<Job> job, Rewrite rewrite)
{
    // The chip has offered its stop since `makeJob`, so a stop can come before the work begins.
    if (job->isStopped())
        co_return;

    // If "Hallo" was translated to "Hello", translating "Hello" while that is remembered puts
    // "Hallo" back. This comes before the model test, so it works with no model too.
    if (rewrite.kind() == Rewrite::Kind::translate) {
        if (const auto original = m_reverts.original(job->selection(), now())) {
            qCInfo(lcRewrite) << "translate reverted from memory, no request";
            co_await putBack(*original, job);
            co_return;
        }
    }

    TextModel *model = m_parts.model;
    if (!model) {
        report(*job, Outcome::error);
        job->finish(HUDState::failed(noModelText()));
        co_return;
    }

    const double t0 = now();
    auto reply = co_await model->rewrite(rewrite, job->selection(), job->m_work);
    // A stop cancels the request, and the reply may then be an error. Leaving here keeps that from
    // being logged as a failure.
    if (job->isStopped())
        co_return;
    if (!reply) {
        qCCritical(lcRewrite).noquote() << QStringLiteral("%1 failed: %2").arg(model->name(), describe(reply.error()));
        report(*job, Outcome::error);
        job->finish(HUDState::failed(chipText(reply.error())));
        co_return;
    }
    qCInfo(lcRewrite).noquote() << QStringLiteral(
                                       "%1 via %2 in %3 seconds, tokens in %4 out %5, model first text %6 ms, done %7 ms")
                                       .arg(rewrite.label(), model->name(), QString::number(now() - t0, 'f', 3),
                                            number(reply->inputTokens), number(reply->outputTokens),
                                            number(reply->modelFirstByteMs), number(reply->modelMs));
    const QString cleaned = Rewrite::cleanReply(reply->text, job->selection());
    if (translates(rewrite)) {
        // Recorded when the result is delivered, not when it arrives, so a job stopped earlier
        // leaves no memory. The cleaned text is the key because that is what the user will select
        // later.
        job->m_onCommit = [self = QPointer<Rewriter>(this), cleaned, original = job->selection()] {
            if (self)
                self->commitTranslation(cleaned, original);
        };
    }
    co_await putBack(cleaned, job);
}

void Rewriter::commitTranslation(const QString &translation, const QString &original)
{
    m_reverts.record(translation, original, now());
    // One prune per committed translation, when its memory runs out.
    [](QPointer<Rewriter> self, Scheduler *scheduler) -> QCoro::Task<> {
        // The pointers are parameters, not captures: parameters are copied into the coroutine's
        // frame, while captures would die with the temporary lambda at the end of the statement.
        co_await scheduler->sleep(TranslationReverts::lifetime);
        if (self)
            self->m_reverts.prune(self->now());
    }(QPointer<Rewriter>(this), m_parts.scheduler);
}

// The first outcome wins and later ones are dropped, so a job is counted once. The job is marked
// even when there is nowhere to send metrics.
void Rewriter::report(Job &job, ClientMetricEvent::RewriteOutcome outcome)
{
    if (job.m_isReported)
        return;
    job.m_isReported = true;
    if (!m_parts.metrics)
        return;
    const auto elapsed = std::chrono::duration<double>(now() - job.started());
    m_parts.metrics(ClientMetricEvent::rewrite(job.kind(), outcome,
                                               std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)));
}

void Rewriter::stop(Job &job)
{
    if (job.m_isStopped)
        return;
    // Set before the cancel, so that whatever the cancel wakes already finds the job stopped.
    job.m_isStopped = true;
    job.stopFollowing();
    job.m_work.cancel();
    job.hud().stopped();
    report(job, Outcome::stopped);
    qCInfo(lcRewrite) << "job stopped from its chip";
}

// ---- Rewriter: delivery ----------------------------------------------------------------------

QCoro::Task<> Rewriter::putBack(QString result, std::shared_ptr<Job> job)
{
    if (result.trimmed().isEmpty()) {
        report(*job, Outcome::error);
        job->finish(HUDState::failed(emptyReplyText()));
        co_return;
    }
    // Nothing to write, so the field, the clipboard and the wait for quiet keys are all skipped.
    // It still counts as applied, and a translation equal to its source is not remembered.
    if (result == job->selection()) {
        report(*job, Outcome::applied);
        job->finish(HUDState::done());
        co_return;
    }
    const PutBackResult delivered = co_await deliver(result, job);
    // `deliver` answers `kept` for a stopped job as well. Without this test the result would land
    // on the clipboard after the user had stopped the job.
    if (job->isStopped())
        co_return;
    switch (delivered) {
    case PutBackResult::done:
        report(*job, Outcome::applied);
        job->finish(HUDState::done());
        break;
    // This case and `newerCopy` only report and leave the clipboard as it is; the two below put
    // the result there.
    case PutBackResult::unread:
        report(*job, Outcome::copied);
        job->finish(HUDState::copied());
        break;
    case PutBackResult::newerCopy:
        report(*job, Outcome::notPasted);
        job->finish(HUDState::failed(notPastedText()));
        break;
    case PutBackResult::mismatch:
    case PutBackResult::kept:
        report(*job, delivered == PutBackResult::kept ? Outcome::copied : Outcome::mismatched);
        // The turn used for the write is over, so the clipboard needs a new one. A stop may come
        // while waiting for it, which is why `leaveOnPasteboard` tests again.
        co_await m_lane.run([&]() -> QCoro::Task<bool> {
            leaveOnPasteboard(result, *job);
            co_return true;
        });
        job->finish(HUDState::copied());
        break;
    }
}

// Waits for a pause in typing outside the lane, then writes inside it, and starts over if typing
// has resumed. A deadline passed or a cancel during the wait gives `kept`, which sends the result
// to the clipboard.
QCoro::Task<PutBackResult> Rewriter::deliver(QString result, std::shared_ptr<Job> job)
{
    const double deadline = now() + deliveryDeadline;
    for (;;) {
        if (job->isStopped())
            co_return PutBackResult::kept;
        // Typing matters only while the target field has the focus; otherwise the write goes ahead
        // without waiting.
        if (job->text().isFieldFocused()) {
            if (!co_await waitForKeysUp(deadline, job->m_work))
                co_return PutBackResult::kept;
        }
        const std::optional<PutBackResult> outcome =
            co_await m_lane.run([&]() -> QCoro::Task<std::optional<PutBackResult>> {
                if (job->isStopped())
                    co_return PutBackResult::kept;
                // A key may have gone down while the job queued for the lane. Returning none frees
                // the lane for other jobs and goes back to waiting under the same deadline.
                if (job->text().isFieldFocused() && uptime() - m_parts.lastKeyDown() < quietKeys)
                    co_return std::nullopt;
                // From here the chip offers no stop. The commit comes before the write, and the
                // exchange empties the hook, so a write that ends in `mismatch` doesn't record the
                // translation again in `leaveOnPasteboard`.
                job->hud().clearStop();
                if (auto commit = std::exchange(job->m_onCommit, nullptr))
                    commit();
                co_return co_await job->text().putBack(result);
            });
        if (outcome)
            co_return *outcome;
    }
}

// Sleeps just the rest of the quiet time, then looks again. With the last key at 10.0 and the time
// 10.1 it sleeps 0.3; a key at 10.3 means 0.3 more from 10.4. The deadline is tested first, so
// once it has passed the answer is false even with quiet keys, and a sleep under way can overrun
// it slightly.
QCoro::Task<bool> Rewriter::waitForKeysUp(double deadline, CancelToken token)
{
    for (;;) {
        if (now() >= deadline || token.isCancelled())
            co_return false;
        const double quiet = uptime() - m_parts.lastKeyDown();
        if (quiet >= quietKeys)
            co_return true;
        co_await m_parts.scheduler->sleep(quietKeys - quiet, token);
    }
}

// Must run inside the lane, so as not to fall between another job's snapshot and restore. The
// commit happens here when the delivery gave up before its write began.
void Rewriter::leaveOnPasteboard(const QString &result, Job &job)
{
    if (job.isStopped())
        return;
    job.hud().clearStop();
    if (auto commit = std::exchange(job.m_onCommit, nullptr))
        commit();
    // The result stays on the clipboard: the user pastes it where they want it.
    m_parts.clipboard->leaveText(result);
}
