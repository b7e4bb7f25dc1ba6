#pragma once

#include "server/RewriteEngine.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One rewrite running on a thread of its own, its reply handed out as events. The route's reply
// waits for the first event before it chooses its status (a failure before any text is an error
// status with its code), then streams the rest as it comes; it learns of each event through the
// wake call, so nothing waits on the run.
class EngineRun
{
public:
    struct Event
    {
        enum class Kind { delta, done, error };
        Kind kind = Kind::delta;
        QString text;      // delta
        EngineDone done;   // done
        EngineError error; // error
    };

    static std::unique_ptr<EngineRun> start(std::shared_ptr<const RewriteEngine> engine,
                                            RewriteRequest request);

    // Stops the engine (it notices at its next piece or check); the thread ends on its own.
    ~EngineRun();

    // The next event, or none when `wait` passed without one. After "done" or "error" there are
    // no more.
    std::optional<Event> next(std::chrono::milliseconds wait);

    // Stops the engine and the wake calls: once it returns, `wake` is not called again.
    void cancel();

    // Called on the engine's thread after each new event, and at once when one is waiting. It
    // must be quick and must not call back into the run.
    void setWake(std::function<void()> wake);

    struct Shared;

private:
    explicit EngineRun(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}
    std::shared_ptr<Shared> shared;
};
