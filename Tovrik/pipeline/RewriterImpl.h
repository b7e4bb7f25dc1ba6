#pragma once

// The rewriter's member templates; included by Rewriter.h only.

template<TextAccess Access> Rewriter<Access>::~Rewriter()
{
    // First, so that nothing the teardown below sets off sees the rewriter alive.
    m_liveness.end();
    // A job still in flight (the program ends mid-job) writes nothing more and lets go of its
    // field now, while the text access still exists; whatever of it resumes later sees it stopped
    // and the rewriter gone.
    for (const std::weak_ptr<Job> &weak : m_jobs) {
        if (const auto job = weak.lock()) {
            job->markStopped();
            job->close();
        }
    }
    m_prunes.cancel();
}

template<TextAccess Access> bool Rewriter<Access>::isTurnedOff() const
{
    if (m_parts.preferences->isPaused())
        return true;
    // An application without an identifier never turns gestures off.
    const std::optional<FrontApp> front = m_parts.front ? m_parts.front->front() : std::nullopt;
    return front && !front->identifier.isEmpty() &&
           m_parts.preferences->turnOffIn().contains(front->identifier);
}

template<TextAccess Access> void Rewriter<Access>::triggerDown()
{
    if (!m_parts.model || isTurnedOff())
        return;
    fireAndForget(this, &Rewriter::warmUp, m_parts.model);
}

template<TextAccess Access> QCoro::Task<> Rewriter<Access>::warmUp(TextModel *model)
{
    if (!model)
        co_return;
    const Liveness::Watch alive = m_liveness.watch();
    const bool hasFocus = co_await m_parts.access->frontAppHasTextFocus();
    if (hasFocus && alive)
        model->warm();
}

template<TextAccess Access> ScreenRect Rewriter<Access>::anchor(const Tap &tap) const
{
    if (const auto frame = m_parts.access->selectionFrame(tap))
        return screenRect(*frame);
    const ScreenPoint mouse = m_parts.screens ? m_parts.screens->pointer() : ScreenPoint{};
    return ScreenRect(mouse.x, mouse.y, 0, 0);
}

template<TextAccess Access> void Rewriter<Access>::handle(const TriggerGestureDetector::Gesture &gesture)
{
    using Kind = TriggerGestureDetector::Gesture::Kind;
    if (isTurnedOff() || gesture.kind == Kind::disarmed) {
        disarm();
        return;
    }
    const TriggerSide side = *gesture.side;
    switch (gesture.kind) {
    case Kind::doubleTap: {
        if (m_parts.preferences->actionsOff().contains(RewriterRules::doubleTapAction(side)))
            return;
        Rewrite rewrite = Rewrite::correct();
        if (side == TriggerSide::left) {
            const LanguagePair languages = m_parts.preferences->languages();
            rewrite = Rewrite::translate(languages.currentPrimary, languages.currentSecondary);
        }
        StageTrace::mark("gesture");
        std::optional<Tap> tap = m_parts.access->focusedText();
        StageTrace::mark("focus snapshot");
        if (!tap)
            return;
        // Counted at once, so the busy test never reads idle while a job is starting.
        ++m_inFlight;
        fireAndForget(this, &Rewriter::gestureTask, std::move(rewrite), std::move(*tap));
        return;
    }
    case Kind::armed:
        arm(side);
        return;
    case Kind::longPress:
        pick(side);
        return;
    case Kind::disarmed:
        return;
    }
}

template<TextAccess Access> void Rewriter<Access>::disarm()
{
    if (m_armed) {
        m_armed->hud->hide(0);
        m_armed.reset();
    }
}

template<TextAccess Access> QCoro::Task<> Rewriter<Access>::gestureTask(Rewrite rewrite, Tap tap)
{
    const Liveness::Watch alive = m_liveness.watch();
    co_await run(std::move(rewrite), std::move(tap));
    if (alive)
        --m_inFlight;
}

template<TextAccess Access> void Rewriter<Access>::arm(TriggerSide side)
{
    disarm();
    if (m_parts.preferences->actionsOff().contains(RewriterRules::holdAction(side)))
        return;
    if (m_parts.preferences->menu(side).isEmpty())
        return;
    std::optional<Tap> tap = m_parts.access->focusedText();
    if (!tap)
        return;
    auto hud = m_parts.makeHUD();
    hud->show(HUDState::ready(side), anchor(*tap));
    m_armed = Armed{side, std::move(*tap), std::move(hud)};
}

template<TextAccess Access> void Rewriter<Access>::pick(TriggerSide side)
{
    std::optional<Armed> taken = std::exchange(m_armed, std::nullopt);
    if (taken)
        taken->hud->hide(0);
    const QList<Rewrite> choices = m_parts.preferences->menu(side);
    if (m_parts.preferences->actionsOff().contains(RewriterRules::holdAction(side)) || choices.isEmpty())
        return;
    std::optional<Tap> tap;
    if (taken && taken->side == side)
        tap = std::move(taken->tap);
    else
        tap = m_parts.access->focusedText();
    if (!tap)
        return;
    ++m_inFlight;
    const ScreenRect at = anchor(*tap);
    fireAndForget(this, &Rewriter::holdTask, choices, side, std::move(*tap), at);
}

template<TextAccess Access>
QCoro::Task<> Rewriter<Access>::holdTask(QList<Rewrite> choices, TriggerSide side, Tap tap, ScreenRect at)
{
    const Liveness::Watch alive = m_liveness.watch();
    const std::optional<Rewrite> picked = co_await m_parts.pickFromMenu(choices, side, at);
    if (!alive)
        co_return;
    if (picked)
        co_await run(*picked, std::move(tap));
    if (alive)
        --m_inFlight;
}

template<TextAccess Access> QCoro::Task<> Rewriter<Access>::run(Rewrite rewrite, Tap tap)
{
    const Liveness::Watch alive = m_liveness.watch();
    const double started = now();
    // Lane bodies capture this frame by reference: it awaits them, so it outlives them. Their turn
    // may come after the rewriter has gone (the lane's state outlives it, and a job queued behind
    // the running one still gets its turn), so each enters only while the rewriter lives.
    Made made = co_await m_lane.run([&]() -> QCoro::Task<Made> {
        if (!alive)
            co_return Made{};
        co_return co_await makeJob(rewrite, tap, started);
    });
    std::shared_ptr<Job> job = made.job;
    if (!job || !alive)
        co_return;
    std::erase_if(m_jobs, [](const std::weak_ptr<Job> &weak) { return weak.expired(); });
    m_jobs.push_back(job);
    fireAndForget(this, &Rewriter::watchTarget, std::weak_ptr<Job>(job), job->work());
    co_await runJob(job, rewrite, std::move(made.work));
    // The job is the task's own: it closes whether or not the rewriter still lives.
    job->close();
}

// A job whose application ended (the user closed its window) has nowhere to deliver: it ends at
// once, rather than after its request or its time-out.
template<TextAccess Access>
QCoro::Task<> Rewriter<Access>::watchTarget(std::weak_ptr<Job> weak, CancelToken ended)
{
    const Liveness::Watch alive = m_liveness.watch();
    Scheduler *scheduler = m_parts.scheduler;
    while (co_await scheduler->sleep(RewriterRules::targetCheck, ended)) {
        const auto job = weak.lock();
        if (!alive || !job || job->isCommitted())
            co_return;
        if (job->text().hasEnded()) {
            abandon(*job);
            co_return;
        }
    }
}

// Ends a job as a stop does (nothing written, the chip hidden at once), before its write began.
template<TextAccess Access> void Rewriter<Access>::abandon(Job &job)
{
    if (job.isCommitted() || !job.markStopped())
        return;
    job.stopFollowing();
    job.hud().stopped();
    report(job, ClientMetricEvent::RewriteOutcome::stopped);
    qCInfo(lcRewrite) << "job ended: its application has gone";
}

template<TextAccess Access>
QCoro::Task<typename Rewriter<Access>::Made> Rewriter<Access>::makeJob(Rewrite rewrite, Tap tap,
                                                                       double started)
{
    using namespace RewriterRules;
    StageTrace::mark("lane taken");
    const bool stillFocused = m_parts.access->isStillFocused(tap);
    StageTrace::mark("focus re-read and tie check");
    if (!stillFocused) {
        m_parts.makeHUD()->show(HUDState::failed(selectionChangedText()), anchor(tap));
        co_return Made{};
    }

    const Liveness::Watch alive = m_liveness.watch();
    const Clipboard::Snapshot saved = m_parts.clipboard->snapshot();
    StageTrace::mark("clipboard snapshot");
    const std::optional<QString> copied = co_await m_parts.clipboard->copySelection(copyTimeout);
    StageTrace::mark("copy arrived");
    if (!alive)
        co_return Made{};
    m_parts.clipboard->restore(saved);
    StageTrace::mark("clipboard restore");
    if (!copied || copied->trimmed().isEmpty()) {
        m_parts.makeHUD()->show(HUDState::nothingSelected(), anchor(tap));
        co_return Made{};
    }

    // The request leaves before the field is bound and the chip placed: neither changes what is
    // asked, and the request's way to the server then overlaps their accessibility round trips.
    // The transfer takes its request from this thread, so the thread lets it go first.
    CancelToken token;
    Work work = startWork(rewrite, *copied, token);
    if (work.request && m_parts.requestSent) {
        co_await m_parts.requestSent(requestLeaving);
        StageTrace::mark("request sent");
        if (!alive) {
            token.cancel();
            co_return Made{};
        }
    }
    std::shared_ptr<JobText> text = m_parts.access->job(tap, *copied);
    StageTrace::mark("job text bound");
    auto hud = m_parts.makeHUD();
    const std::optional<QRectF> frame = text->anchorFrame();
    hud->show(rewrite.isTranslation() ? HUDState::translating() : HUDState::correcting(),
              frame ? screenRect(*frame) : anchor(tap));
    StageTrace::mark("chip shown");
    const bool tracks = text->tracksField();
    auto job = std::make_shared<Job>(std::move(text), *copied, std::move(hud), metricsKind(rewrite), started,
                                     std::move(token));
    job->hud().setStopAction(m_liveness.guard([this, weak = std::weak_ptr<Job>(job)] {
        if (const auto strong = weak.lock())
            stop(*strong);
    }));
    if (tracks)
        job->startFollowing(followInterval);
    co_return Made{std::move(job), std::move(work)};
}

// A translation of a text that came from a recent translation goes back to its original without
// a request; any other job with a model asks it now.
template<TextAccess Access>
typename Rewriter<Access>::Work Rewriter<Access>::startWork(const Rewrite &rewrite, const QString &copied,
                                                            const CancelToken &token)
{
    Work work;
    if (rewrite.kind() == Rewrite::Kind::translate) {
        work.original = m_reverts.original(copied, now());
        if (work.original)
            return work;
    }
    if (TextModel *model = m_parts.model) {
        work.requested = now();
        StageTrace::mark("request");
        work.request = model->rewrite(rewrite, copied, token);
    }
    return work;
}

template<TextAccess Access>
QCoro::Task<> Rewriter<Access>::runJob(std::shared_ptr<Job> job, Rewrite rewrite, Work work)
{
    using namespace RewriterRules;
    using Outcome = ClientMetricEvent::RewriteOutcome;
    if (job->isStopped())
        co_return;
    const Liveness::Watch alive = m_liveness.watch();

    if (work.original) {
        qCInfo(lcRewrite) << "translate reverted from memory, no request";
        co_await putBack(*work.original, job);
        co_return;
    }

    TextModel *model = m_parts.model;
    if (!model || !work.request) {
        report(*job, Outcome::error);
        job->finish(HUDState::failed(noModelText()));
        co_return;
    }

    const double t0 = work.requested;
    const TextModelResult reply = co_await std::move(*work.request);
    StageTrace::mark("reply");
    if (!alive || job->isStopped())
        co_return;
    if (!reply) {
        qCCritical(lcRewrite).noquote()
            << QStringLiteral("%1 failed: %2").arg(model->name(), describe(reply.error()));
        report(*job, Outcome::error);
        job->finish(HUDState::failed(chipText(reply.error())));
        co_return;
    }
    const auto number = [](const std::optional<qint64> &v) { return QString::number(v.value_or(-1)); };
    qCInfo(lcRewrite).noquote()
        << QStringLiteral("%1 via %2 in %3 seconds, tokens in %4 out %5, model first text %6 ms, done %7 ms")
               .arg(rewrite.label(), model->name(), QString::number(now() - t0, 'f', 3),
                    number(reply->inputTokens), number(reply->outputTokens), number(reply->modelFirstByteMs),
                    number(reply->modelMs));
    const QString cleaned = Rewrite::cleanReply(reply->text, job->selection());
    if (rewrite.isTranslation()) {
        job->setOnCommit(m_liveness.guard(
            [this, cleaned, original = job->selection()] { commitTranslation(cleaned, original); }));
    }
    co_await putBack(cleaned, job);
}

template<TextAccess Access>
void Rewriter<Access>::commitTranslation(const QString &translation, const QString &original)
{
    m_reverts.record(translation, original, now());
    // One prune per committed translation, when its memory runs out.
    fireAndForget(this, &Rewriter::pruneReverts, m_prunes);
}

template<TextAccess Access> QCoro::Task<> Rewriter<Access>::pruneReverts(CancelToken ended)
{
    const Liveness::Watch alive = m_liveness.watch();
    if (co_await m_parts.scheduler->sleep(TranslationReverts::lifetime, ended) && alive)
        m_reverts.prune(now());
}

template<TextAccess Access> void Rewriter<Access>::report(Job &job, ClientMetricEvent::RewriteOutcome outcome)
{
    if (!job.markReported() || !m_parts.metrics)
        return;
    const auto elapsed = std::chrono::duration<double>(now() - job.started());
    m_parts.metrics(ClientMetricEvent::rewrite(
        job.kind(), outcome, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)));
}

template<TextAccess Access> void Rewriter<Access>::stop(Job &job)
{
    if (!job.markStopped())
        return;
    job.stopFollowing();
    job.hud().stopped();
    report(job, ClientMetricEvent::RewriteOutcome::stopped);
    qCInfo(lcRewrite) << "job stopped from its chip";
}

template<TextAccess Access> QCoro::Task<> Rewriter<Access>::putBack(QString result, std::shared_ptr<Job> job)
{
    using namespace RewriterRules;
    using Outcome = ClientMetricEvent::RewriteOutcome;
    if (result.trimmed().isEmpty()) {
        report(*job, Outcome::error);
        job->finish(HUDState::failed(emptyReplyText()));
        co_return;
    }
    if (result == job->selection()) {
        report(*job, Outcome::applied);
        job->finish(HUDState::done());
        co_return;
    }
    const Liveness::Watch alive = m_liveness.watch();
    const PutBackResult delivered = co_await deliver(result, job);
    if (!alive || job->isStopped())
        co_return;
    switch (delivered) {
    case PutBackResult::done:
        report(*job, Outcome::applied);
        job->finish(HUDState::done());
        break;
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
        co_await m_lane.run([&]() -> QCoro::Task<bool> {
            if (!alive)
                co_return false;
            co_return co_await leaveOnPasteboard(result, job);
        });
        job->finish(HUDState::copied());
        break;
    }
}

template<TextAccess Access>
QCoro::Task<PutBackResult> Rewriter<Access>::deliver(QString result, std::shared_ptr<Job> job)
{
    const Liveness::Watch alive = m_liveness.watch();
    const double deadline = now() + RewriterRules::deliveryDeadline;
    for (;;) {
        if (job->isStopped())
            co_return PutBackResult::kept;
        // The focus test is a look into the other application: when the keys are quiet already the
        // wait would end at once whatever the test says, so it is not made.
        if (!keysQuietNow(deadline, job->work()) && job->text().isFieldFocused()) {
            const bool quiet = co_await waitForKeysUp(deadline, job->work());
            if (!alive || !quiet)
                co_return PutBackResult::kept;
        }
        StageTrace::mark("quiet keys");
        const std::optional<PutBackResult> outcome =
            co_await m_lane.run([&]() -> QCoro::Task<std::optional<PutBackResult>> {
                if (!alive)
                    co_return PutBackResult::kept;
                co_return co_await write(result, job);
            });
        if (!alive)
            co_return PutBackResult::kept;
        if (outcome)
            co_return *outcome;
    }
}

template<TextAccess Access>
QCoro::Task<std::optional<PutBackResult>> Rewriter<Access>::write(QString result, std::shared_ptr<Job> job)
{
    StageTrace::mark("lane taken for the write");
    if (job->isStopped())
        co_return PutBackResult::kept;
    // Both tests must hold to wait again; the cheap one first.
    if (uptime() - m_parts.lastKeyDown() < RewriterRules::quietKeys && job->text().isFieldFocused())
        co_return std::nullopt;
    StageTrace::mark("quiet keys again");
    // From here on the job can no longer be stopped: the write begins.
    job->hud().clearStop();
    job->commit();
    // The job and its text are this frame's own: nothing of the rewriter is touched after the write.
    const PutBackResult written = co_await job->text().putBack(result);
    StageTrace::mark("put back");
    co_return written;
}

template<TextAccess Access>
bool Rewriter<Access>::keysQuietNow(double deadline, const CancelToken &token) const
{
    return now() < deadline && !token.isCancelled() &&
           uptime() - m_parts.lastKeyDown() >= RewriterRules::quietKeys;
}

template<TextAccess Access>
QCoro::Task<bool> Rewriter<Access>::waitForKeysUp(double deadline, CancelToken token)
{
    const Liveness::Watch alive = m_liveness.watch();
    for (;;) {
        if (now() >= deadline || token.isCancelled())
            co_return false;
        const double quiet = uptime() - m_parts.lastKeyDown();
        if (quiet >= RewriterRules::quietKeys)
            co_return true;
        const bool slept = co_await m_parts.scheduler->sleep(RewriterRules::quietKeys - quiet, token);
        if (!alive || !slept)
            co_return false;
    }
}

template<TextAccess Access>
QCoro::Task<bool> Rewriter<Access>::leaveOnPasteboard(QString result, std::shared_ptr<Job> job)
{
    if (job->isStopped())
        co_return false;
    job->hud().clearStop();
    job->commit();
    // The result stays on the clipboard: the user pastes it where they want it.
    qCInfo(lcRewrite) << "the result is left on the clipboard";
    auto data = new QMimeData;
    data->setText(result);
    m_parts.pasteboard->setContents(data);
    co_return true;
}
