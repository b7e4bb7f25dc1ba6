#pragma once
// A clipboard manager as the freedesktop CLIPBOARD_MANAGER convention has it, slow on purpose: asked
// to save the clipboard (SAVE_TARGETS), it waits, then reads every format from the clipboard's
// owner, takes the clipboard over with them and answers; or it refuses. It runs on a thread of the test with
// an X connection of its own, so it serves the clipboard while the test's own thread reads it.
#include <QStringList>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class ClipboardManagerStandIn
{
public:
    // `readDelay`: how long it waits after being asked before it reads the clipboard. Unless it
    // `saves`, it refuses every request at once.
    explicit ClipboardManagerStandIn(std::chrono::milliseconds readDelay, bool saves = true);
    ~ClipboardManagerStandIn();
    ClipboardManagerStandIn(const ClipboardManagerStandIn &) = delete;
    ClipboardManagerStandIn &operator=(const ClipboardManagerStandIn &) = delete;

    // Whether it holds the CLIPBOARD_MANAGER selection.
    bool running() const { return m_running; }
    // How often it was asked to save the clipboard.
    int saveRequests() const { return m_saveRequests; }
    // The formats (X target names) it saved and now serves.
    QStringList saved() const;
    // Why the last save failed, if it did.
    QString failure() const;

private:
    struct Loop;
    void run(std::promise<void> &started);

    const std::chrono::milliseconds m_readDelay;
    const bool m_saves;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_saveRequests{0};
    mutable std::mutex m_mutex;
    QStringList m_saved;
    QString m_failure;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};
