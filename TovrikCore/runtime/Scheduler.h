#pragma once

#include "TovrikCore/runtime/CancelToken.h"
#include "TovrikCore/runtime/Clock.h"

#include <QCoroTask>

// Awaitable delays. Every named wait of the program (the copy poll, the quiet-keys wait, the chip
// hiding, the metrics flush, the revert pruning) goes through one of these so tests can run them
// on virtual time.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    virtual const Clock &clock() const = 0;

    // Resumes after `seconds`, from the event loop: true when the time passed, false when `token`
    // was cancelled first or the scheduler ended (the system one ends with the application). A
    // false sleep means "stop waiting": loops end on it rather than sleep again.
    virtual QCoro::Task<bool> sleep(double seconds, CancelToken token = {}) = 0;

    static Scheduler &system();
};
