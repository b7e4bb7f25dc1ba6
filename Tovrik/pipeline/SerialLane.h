#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <type_traits>

// The first-come, first-served gate of every job's clipboard and text work. Model requests run
// outside it; the copy and the write-back of concurrent jobs never interleave. Not re-entrant:
// a body never enters the lane again.
class SerialLane
{
public:
    bool isRunning() const { return m_running; }
    int waitingCount() const { return int(m_waiting.size()); }

    template<typename Body> auto run(Body body) -> std::invoke_result_t<Body>
    {
        co_await enter();
        // The lane passes on even when the body ends by an exception.
        struct Leave
        {
            SerialLane *lane;
            ~Leave() { lane->release(); }
        } leave{this};
        co_return co_await body();
    }

private:
    struct Turn
    {
        SerialLane *lane;
        bool await_ready() const noexcept { return !lane->m_running; }
        void await_suspend(std::coroutine_handle<> handle) { lane->m_waiting.push_back(handle); }
        void await_resume() noexcept { lane->m_running = true; }
    };
    Turn enter() { return Turn{this}; }
    void release();

    bool m_running = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};
