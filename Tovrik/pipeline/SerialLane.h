#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>
#include <type_traits>

// The first-come, first-served gate of every job's clipboard and text work. Model requests run
// outside it; the copy and the write-back of concurrent jobs never interleave. Not re-entrant:
// a body never enters the lane again.
class SerialLane
{
public:
    bool isRunning() const { return m_state->running; }
    int waitingCount() const { return int(m_state->waiting.size()); }

    template<typename Body> auto run(Body body) -> std::invoke_result_t<Body>
    {
        // A body may end after the lane's owner is gone (the program ends mid-job): the turn it
        // hands on belongs to the lane's state, which lives as long as any run of it.
        const std::shared_ptr<State> state = m_state;
        co_await Turn{state.get()};
        // The lane passes on even when the body ends by an exception.
        struct Leave
        {
            State *state;
            ~Leave() { release(*state); }
        } leave{state.get()};
        co_return co_await body();
    }

private:
    struct State
    {
        bool running = false;
        std::deque<std::coroutine_handle<>> waiting;
    };
    struct Turn
    {
        State *state;
        bool await_ready() const noexcept { return !state->running; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
        void await_resume() noexcept { state->running = true; }
    };
    static void release(State &state);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
