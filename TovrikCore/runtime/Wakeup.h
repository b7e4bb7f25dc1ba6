#pragma once

#include <algorithm>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// One suspended coroutine waiting for a single outcome. Whoever comes first (time or
// cancellation) decides the outcome; later attempts do nothing, so a coroutine is never resumed
// twice.
class Wakeup : public std::enable_shared_from_this<Wakeup>
{
public:
    using Resumer = std::function<void(std::coroutine_handle<>)>;

    explicit Wakeup(Resumer resumer = {}) : m_resumer(std::move(resumer)) {}

    // Returns false when the outcome was already decided.
    bool fire(bool outcome) { return fireWith(outcome, m_resumer); }

    // Decides now but resumes through `resumer` (e.g. later, from the event loop).
    bool fireWith(bool outcome, const Resumer &resumer)
    {
        if (!decide(outcome))
            return false;
        if (m_handle)
            resumer(std::exchange(m_handle, {}));
        return true;
    }

    // Decides without resuming; resumeNow() or the end of the waiting resumes it. Returns false
    // when the outcome was already decided.
    bool decide(bool outcome)
    {
        if (m_decided)
            return false;
        m_decided = true;
        m_outcome = outcome;
        return true;
    }

    // Resumes the waiting coroutine with the decided outcome, unless it was resumed already.
    void resumeNow()
    {
        if (m_decided && m_handle)
            std::exchange(m_handle, {}).resume();
    }

    // The wait is over for good (its scheduler ends): a coroutine not yet resumed is resumed now
    // with false, whatever time had decided, so it sees a cancelled sleep and winds down.
    void abandon()
    {
        if (!m_handle)
            return;
        m_decided = true;
        m_outcome = false;
        std::exchange(m_handle, {}).resume();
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

// The sleeps of one scheduler that may still be suspended. A suspended coroutine frame is owned by
// nobody but whoever resumes it: when the scheduler ends, every one of them is resumed with a
// cancelled outcome so it runs to its end and frees its frame (and the frames awaiting it),
// instead of staying suspended for good.
class PendingSleeps
{
public:
    PendingSleeps() = default;
    PendingSleeps(const PendingSleeps &) = delete;
    PendingSleeps &operator=(const PendingSleeps &) = delete;

    // A new wakeup, kept in the list until it is gone.
    std::shared_ptr<Wakeup> add()
    {
        auto wakeup = std::make_shared<Wakeup>();
        if (m_wakeups.size() >= m_compactAt) {
            std::erase_if(m_wakeups, [](const std::weak_ptr<Wakeup> &w) { return w.expired(); });
            m_compactAt = std::max<size_t>(64, m_wakeups.size() * 2);
        }
        m_wakeups.push_back(wakeup);
        return wakeup;
    }

    // While true, new sleeps end at once: code resumed by endAll() that sleeps again must not be
    // left suspended either.
    bool isEnding() const { return m_ending; }

    // Resumes every sleep still suspended with false, decided or not. Resumed code may start new
    // sleeps (they end at once) or end others (they are skipped).
    void endAll()
    {
        m_ending = true;
        while (!m_wakeups.empty()) {
            auto wakeups = std::exchange(m_wakeups, {});
            for (const std::weak_ptr<Wakeup> &weak : wakeups)
                if (auto wakeup = weak.lock())
                    wakeup->abandon();
        }
        m_ending = false;
    }

private:
    std::vector<std::weak_ptr<Wakeup>> m_wakeups;
    size_t m_compactAt = 64;
    bool m_ending = false;
};
