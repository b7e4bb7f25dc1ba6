#pragma once

#include <deque>

// The key events this process has posted itself and not yet seen come back through the key tap,
// so the tap can leave them out: our own Ctrl+C is never the user's key press.
class PostedKeys
{
public:
    static PostedKeys &shared();

    // Notes a key event about to be posted (`now` on the monotonic clock).
    void expect(unsigned keycode, bool press, double now);
    // True, and forgotten, when an observed key event is one we posted.
    bool consume(unsigned keycode, bool press, double now);
    bool isEmpty() const { return m_entries.empty(); }

    // A posted event is delivered back within milliseconds; one that has not come back within this
    // is taken as lost, so a later identical key of the user's is not swallowed.
    static constexpr double lifetime = 1.0;

private:
    struct Entry
    {
        unsigned keycode;
        bool press;
        double at;
    };
    void forgetExpired(double now);
    std::deque<Entry> m_entries;
};
