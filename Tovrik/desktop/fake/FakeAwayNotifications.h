#pragma once

#include "Tovrik/desktop/AwayNotifications.h"

#include <map>
#include <utility>
#include <vector>

// Away notifications posted by the test; records which observers were added and removed, in order.
class FakeAwayNotifications final : public AwayNotifications
{
public:
    Token addObserver(Name name, std::function<void()> block) override
    {
        const Token token = ++m_last;
        m_observers.emplace(token, std::make_pair(name, std::move(block)));
        added.push_back(name);
        return token;
    }
    void removeObserver(Token token) override
    {
        if (const auto it = m_observers.find(token); it != m_observers.end()) {
            removed.push_back(it->second.first);
            m_observers.erase(it);
        }
    }

    void post(Name name)
    {
        // A copy: an observer may remove observers (the install ends the wait).
        const auto observers = m_observers;
        for (const auto &[token, observer] : observers) {
            if (observer.first == name)
                observer.second();
        }
    }
    std::size_t observerCount() const { return m_observers.size(); }

    std::vector<Name> added;
    std::vector<Name> removed;

private:
    Token m_last = 0;
    std::map<Token, std::pair<Name, std::function<void()>>> m_observers;
};
