/*
 * Matches observed key events against a queue of posted ones, dropping expired entries before each
 * addition or lookup.
 */
#include "Tovrik/desktop/x11/PostedKeys.h"

#include <algorithm>

PostedKeys &PostedKeys::shared()
{
    static PostedKeys keys;
    return keys;
}

void PostedKeys::expect(unsigned keycode, bool press, double now)
{
    forgetExpired(now);
    m_entries.push_back({keycode, press, now});
}

bool PostedKeys::consume(unsigned keycode, bool press, double now)
{
    forgetExpired(now);
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
        return entry.keycode == keycode && entry.press == press;
    });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

void PostedKeys::forgetExpired(double now)
{
    // The oldest entry is in front as long as `now` never goes back; one posted at 10.0 still
    // matches at 11.0, not at 11.5.
    while (!m_entries.empty() && now - m_entries.front().at > lifetime)
        m_entries.pop_front();
}
