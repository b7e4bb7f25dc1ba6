#include "server/engines/EngineThreads.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// How long an idle engine thread beyond those kept ready waits for work before it ends: long
// enough to carry the threads of one burst into the next, short enough that a quiet server gives
// their memory back.
constexpr auto idleLife = std::chrono::seconds(30);
// An engine's work is shallow (an HTTP client, a JSON reader, a dictionary lookup), and a small
// stack is much quicker to map than the default 8 MiB when a burst starts a thousand threads.
constexpr std::size_t stackBytes = 512 * 1024;

struct Pool
{
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> tasks;
    std::size_t idle = 0;
    std::size_t threads = 0;
    std::size_t kept = 0; // threads that never end for want of work

    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            const bool got = ready.wait_for(lock, idleLife, [this] { return !tasks.empty(); });
            --idle;
            if (!got) {
                if (threads > kept) {
                    --threads;
                    return;
                }
                continue;
            }
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr; // what the task held goes before the thread waits again
            lock.lock();
        }
    }
};

// Never destroyed: detached threads may still wait on it while the process exits.
Pool &pool()
{
    static Pool *const instance = new Pool;
    return *instance;
}

// One more thread for the pool; it has been counted already. When the system has no thread to
// give (its task limit), the task waits in the queue for the next thread that comes free.
bool spawn()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const auto serve = [](void *) -> void * {
        pool().serve();
        return nullptr;
    };
    const int failed = pthread_create(&thread, &attributes, serve, nullptr);
    pthread_attr_destroy(&attributes);
    if (failed) {
        std::fprintf(stderr, "tovrik-server: no thread for an engine run (%s); it waits for one\n",
                     std::strerror(failed));
        std::lock_guard lock(pool().mutex);
        --pool().threads;
    }
    return !failed;
}

} // namespace

void EngineThreads::run(std::function<void()> task)
{
    Pool &threads = pool();
    {
        std::lock_guard lock(threads.mutex);
        threads.tasks.push_back(std::move(task));
        // Every task waiting has an idle thread of its own, or gets a new one: a run never waits
        // behind another run that waits on its model.
        if (threads.tasks.size() <= threads.idle) {
            threads.ready.notify_one();
            return;
        }
        ++threads.threads;
    }
    spawn();
}

void EngineThreads::keepReady(std::size_t count)
{
    {
        std::lock_guard lock(pool().mutex);
        pool().kept = count;
    }
    // Started on a thread of its own, so that the server answers meanwhile.
    std::thread([count] {
        for (;;) {
            {
                std::lock_guard lock(pool().mutex);
                if (pool().threads >= count)
                    return;
                ++pool().threads;
            }
            if (!spawn())
                return;
        }
    }).detach();
}
