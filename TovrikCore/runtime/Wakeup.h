#pragma once

#include <coroutine>
#include <functional>
#include <memory>

// One suspended coroutine waiting for a single outcome. Whoever comes first (time or
// cancellation) decides the outcome; later attempts do nothing, so a coroutine is never resumed
// twice.
class Wakeup : public std::enable_shared_from_this<Wakeup>
{
public:
    using Resumer = std::function<void(std::coroutine_handle<>)>;

    explicit Wakeup(Resumer resumer) : m_resumer(std::move(resumer)) {}

    // Returns false when the outcome was already decided.
    bool fire(bool outcome) { return fireWith(outcome, m_resumer); }

    // Decides now but resumes through `resumer` (e.g. later, from the event loop).
    bool fireWith(bool outcome, const Resumer &resumer)
    {
        if (m_decided)
            return false;
        m_decided = true;
        m_outcome = outcome;
        if (m_handle)
            resumer(std::exchange(m_handle, {}));
        return true;
    }

    bool decided() const { return m_decided; }

    struct Awaiter
    {
        std::shared_ptr<Wakeup> wakeup;
        bool await_ready() const noexcept { return wakeup->m_decided; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wakeup->m_handle = handle; }
        bool await_resume() const noexcept { return wakeup->m_outcome; }
    };

    Awaiter wait() { return Awaiter{shared_from_this()}; }

private:
    Resumer m_resumer;
    std::coroutine_handle<> m_handle;
    bool m_decided = false;
    bool m_outcome = false;
};
