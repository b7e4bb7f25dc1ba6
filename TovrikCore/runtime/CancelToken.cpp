/*
 * Carries a cancellation to callbacks kept in a map inside a state block that copies of a token
 * share. Registering files a callback under a fresh id and returns a handle that refers to the
 * state weakly, so a handle outliving every token finds nothing to unregister. Cancelling is
 * one-way: the flag goes up once and the filed callbacks run in id order, the order they were
 * registered in.
 */
#include "TovrikCore/runtime/CancelToken.h"

#include <QtGlobal>

#include <map>

struct CancelToken::State
{
    bool cancelled = false;
    quint64 nextId = 1;
    std::map<quint64, std::function<void()>> callbacks;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    // Set before the callbacks run, so onCancel() called from inside one runs its callback at once
    // instead of filing it where no later cancel() would reach it.
    m_state->cancelled = true;
    // A callback may register or unregister others; take them out first.
    auto callbacks = std::move(m_state->callbacks);
    m_state->callbacks.clear();
    for (auto &[id, callback] : callbacks)
        callback();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

CancelToken::Registration CancelToken::onCancel(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        callback();
        return {};
    }
    // Ids start at 1, which leaves 0 to mean "nothing registered" in reset().
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return Registration(m_state, id);
}

CancelToken::Registration::Registration(std::weak_ptr<State> state, quint64 id)
    : m_state(std::move(state)), m_id(id)
{
}

CancelToken::Registration::Registration(Registration &&other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0))
{
}

CancelToken::Registration &CancelToken::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancelToken::Registration::~Registration()
{
    reset();
}

void CancelToken::Registration::reset()
{
    if (auto state = m_state.lock(); state && m_id)
        state->callbacks.erase(m_id);
    m_state.reset();
    m_id = 0;
}
