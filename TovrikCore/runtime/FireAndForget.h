#pragma once

#include "TovrikCore/runtime/Liveness.h"

#include <QCoroTask>

#include <type_traits>
#include <utility>

// The one way the program starts a coroutine that nobody awaits or keeps (a gesture's job, a
// warm-up, a permission poll, a prune). Such a task runs on after the call that started it has
// returned, and may outlive its owner; this is what keeps it safe:
//  - it is a member coroutine of its owner, started here; never a lambda with captures, whose
//    captures die with the lambda object when the call returns while the frame still reads them;
//  - its parameters are values (copies, tokens, shared or weak pointers, pointers to objects that
//    outlive the owner), never references: the caller's locals are gone by its first co_await.
//    The static_assert below holds that. (Nor is a closure or an aggregate handed to any coroutine
//    as a temporary: g++ 12 destroys such a parameter once too often. Name it and move it.)
//  - before its first co_await it takes a `Liveness::Watch` of its owner, and after every co_await
//    it tests that watch before it touches the owner; a false watch ends it at once. (A cancelled
//    sleep is not enough: time may have decided the sleep an instant before the owner went.)
template<typename Owner, typename... Params, typename... Args>
void fireAndForget(Owner *owner, QCoro::Task<> (Owner::*coroutine)(Params...), Args &&...args)
{
    static_assert((!std::is_reference_v<Params> && ...),
                  "a coroutine started and forgotten takes its parameters by value");
    // QCoro's tasks start at once and run on when their Task object goes: letting go is the start.
    [[maybe_unused]] QCoro::Task<> started = (owner->*coroutine)(std::forward<Args>(args)...);
}
