#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Cooperative cancellation shared by a job and everything it awaits. Copies share one state;
// cancelling wakes sleeps and aborts replies through the callbacks registered on it.
class CancelToken
{
    struct State;

public:
    // Keeps one callback registered; unregisters it when destroyed, so a callback never runs
    // after the awaiting code has gone.
    class Registration
    {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();

    private:
        friend class CancelToken;
        Registration(std::weak_ptr<State> state, quint64 id);
        void reset();
        std::weak_ptr<State> m_state;
        quint64 m_id = 0;
    };

    CancelToken();

    void cancel() const;
    bool isCancelled() const;

    // Runs `callback` once when cancelled, at once when already cancelled.
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

    friend bool operator==(const CancelToken &a, const CancelToken &b) { return a.m_state == b.m_state; }

private:
    std::shared_ptr<State> m_state;
};
