#pragma once

#include "TovrikCore/runtime/Scheduler.h"

#include <map>
#include <memory>

class PendingSleeps;
class Wakeup;

// Virtual time for tests: nothing waits for real. Both clocks read the same virtual time. Its
// destruction resumes every sleeper still waiting with false (a cancelled sleep).
class VirtualScheduler final : public Scheduler, public Clock
{
public:
    static constexpr double resolution = 1e-6;

    explicit VirtualScheduler(double start = 1000.0);
    ~VirtualScheduler() override;

    const Clock &clock() const override { return *this; }
    double uptime() const override { return m_now; }
    double continuous() const override { return m_now; }

    QCoro::Task<bool> sleep(double seconds, CancelToken token = {}) override;

    // Moves time forward, resuming due sleepers in deadline order (equal deadlines in the order
    // they went to sleep). Each resumed coroutine runs to its next suspension before the next one
    // is resumed; queued events are processed in between so work they start can run too.
    void advance(double seconds);
    void setTime(double now) { m_now = now; }
    int sleeperCount() const { return int(m_sleepers.size()); }

private:
    struct Key
    {
        double deadline;
        quint64 order;
        bool operator<(const Key &o) const
        {
            return deadline != o.deadline ? deadline < o.deadline : order < o.order;
        }
    };
    double m_now;
    quint64 m_order = 0;
    std::map<Key, std::shared_ptr<Wakeup>> m_sleepers;
    std::unique_ptr<PendingSleeps> m_pending;
};
