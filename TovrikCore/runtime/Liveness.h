#pragma once

#include <memory>
#include <utility>

// Tells code that outlives a call (a suspended coroutine, a callback kept by a chip or a job)
// whether the object it belongs to still exists. The owner holds one as a member and ends it first
// thing in its destructor, so nothing its teardown sets off (a job closed, a chip hidden) sees it
// alive. Watches stay valid after the owner has gone; they then answer false. Main thread only: a
// watch is a test, not a lock.
class Liveness
{
    struct Alive
    {
    };

public:
    class Watch
    {
    public:
        bool isAlive() const { return !m_alive.expired(); }
        explicit operator bool() const { return isAlive(); }

    private:
        friend class Liveness;
        explicit Watch(std::weak_ptr<const Alive> alive) : m_alive(std::move(alive)) {}
        std::weak_ptr<const Alive> m_alive;
    };

    Liveness() = default;
    Liveness(const Liveness &) = delete;
    Liveness &operator=(const Liveness &) = delete;

    Watch watch() const { return Watch(m_alive); }
    // From here on every watch answers false.
    void end() { m_alive.reset(); }

    // `body` made into a callback for others to keep: it runs only while the owner lives.
    template<typename Body> auto guard(Body body) const
    {
        return [alive = watch(), body = std::move(body)](auto &&...args) {
            if (alive)
                body(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const Alive> m_alive = std::make_shared<const Alive>();
};
