/*
 * Runs a rewrite on an engine thread and hands its output to the reader through a locked queue.
 * start() gives the thread and the returned EngineRun one Shared, owned by both, so the thread can
 * outlive the run. QueueOutput turns the engine's pieces into delta events, and one done or error
 * event follows when the engine returns. next() takes events from the front, while cancel() sets a
 * flag that the engine sees through QueueOutput.
 */
#include "server/engines/EngineRun.h"
#include "server/LogText.h"
#include "server/engines/EngineThreads.h"

#include <cstdio>
#include <thread>

struct EngineRun::Shared
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Event> events;
    bool cancelled = false;
    std::function<void()> wake;

    void push(Event event)
    {
        {
            std::lock_guard lock(mutex);
            events.push_back(std::move(event));
            // Under the lock, so that a cancel that has returned is never followed by a wake.
            if (wake)
                wake();
        }
        arrived.notify_all();
    }
};

namespace {

class QueueOutput : public RewriteOutput
{
public:
    explicit QueueOutput(std::shared_ptr<EngineRun::Shared> shared) : shared(std::move(shared)) {}

    bool delta(const QString &piece) override
    {
        // A cancel between this check and the push may still queue one piece, but it wakes nobody.
        if (cancelled())
            return false;
        shared->push({EngineRun::Event::Kind::delta, piece, {}, {}});
        return true;
    }

    bool cancelled() const override
    {
        std::lock_guard lock(shared->mutex);
        return shared->cancelled;
    }

private:
    std::shared_ptr<EngineRun::Shared> shared;
};

} // namespace

std::unique_ptr<EngineRun> EngineRun::start(std::shared_ptr<const RewriteEngine> engine,
                                            RewriteRequest request)
{
    auto shared = std::make_shared<Shared>();
    EngineThreads::run([engine = std::move(engine), request = std::move(request), shared] {
        QueueOutput output(shared);
        std::expected<EngineDone, EngineError> result;
        // An exception must not escape into the pool's thread, where nothing catches it, and the
        // reader still needs a closing event.
        try {
            result = engine->rewrite(request, output);
        } catch (const std::exception &) {
            result = std::unexpected(EngineError{"upstream", 500, "the engine threw"});
        }
        if (result) {
            shared->push({Event::Kind::done, {}, *result, {}});
        } else {
            // The user's text is never in the message, so it may go to the log; what the model's
            // server wrote into it is escaped there.
            std::fprintf(stderr, "rewrite: the %s engine failed (%s): %s\n", engine->name().c_str(),
                         logText(result.error().code).c_str(), logText(result.error().message).c_str());
            shared->push({Event::Kind::error, {}, {}, result.error()});
        }
    });
    return std::unique_ptr<EngineRun>(new EngineRun(std::move(shared)));
}

EngineRun::~EngineRun()
{
    cancel();
}

void EngineRun::cancel()
{
    {
        std::lock_guard lock(shared->mutex);
        shared->cancelled = true;
        shared->wake = nullptr;
    }
    shared->arrived.notify_all();
}

std::optional<EngineRun::Event> EngineRun::next(std::chrono::milliseconds wait)
{
    std::unique_lock lock(shared->mutex);
    // The predicate makes the wait end at once when an event is already queued. The notification
    // from cancel() does not end it while the queue is empty.
    if (!shared->arrived.wait_for(lock, wait, [this] { return !shared->events.empty(); }))
        return std::nullopt;
    Event event = std::move(shared->events.front());
    shared->events.pop_front();
    return event;
}

void EngineRun::setWake(std::function<void()> wake)
{
    std::lock_guard lock(shared->mutex);
    if (shared->cancelled)
        return;
    shared->wake = std::move(wake);
    // Events pushed before the wake was set told nobody, so one call covers them all. It runs
    // under the mutex, so a wake that called next() would deadlock.
    if (shared->wake && !shared->events.empty())
        shared->wake();
}
