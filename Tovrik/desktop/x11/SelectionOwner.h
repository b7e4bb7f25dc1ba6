#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The CLIPBOARD selection, owned from a thread and an X connection of our own.
//
// Other programs read the clipboard when they like, and some block until they are answered: a Qt
// Quick field asks for the formats the moment the clipboard changes. Served from the program's main
// thread, such a read waited for whatever that thread was doing, often a synchronous accessibility
// call to that very application, and both stood still. Here reads are answered whatever the rest of
// the program does.
//
// Each ownership is stamped with a server time strictly later than the clipboard's last change. The
// X server takes an equal time, but Qt applications take a change stamped with the time of their own
// copy for no change at all: they keep offering what they copied, and paste it, or nothing, over the
// user's text. A time earlier than the last change is not taken by the server at all, and the
// user's clipboard would silently stay lost.
class SelectionOwner
{
public:
    // One target as it is served: its name, the type its property carries, the bytes.
    struct Target
    {
        QByteArray name;
        QByteArray type;
        std::shared_ptr<const QByteArray> bytes;
    };
    // Told, on the owner's thread, that another program asked for a target of the ownership
    // numbered `ownership`.
    using ReadListener = std::function<void(quint64 ownership, const QByteArray &target)>;

    // Null when there is no X display.
    static std::unique_ptr<SelectionOwner> start(ReadListener onRead);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner &) = delete;
    SelectionOwner &operator=(const SelectionOwner &) = delete;

    // The targets a clipboard's formats are offered under: text also under X's own names for text
    // (UTF8_STRING, STRING in Latin-1, TEXT answered in UTF-8), as X programs ask for it; any other
    // format under its own name. `formatOf`, when given, learns which format each target comes from.
    static std::vector<Target> targetsOf(const QList<QPair<QString, QByteArray>> &formats,
                                         QHash<QByteArray, QString> *formatOf = nullptr);

    // Takes the clipboard with these targets: the ownership's number, or 0 when the clipboard is
    // not ours (a newer copy came first, or the server did not answer). With `onlyFrom`, the
    // clipboard is taken only while that window or nobody holds it, checked and taken in one step.
    quint64 own(std::vector<Target> targets, std::optional<unsigned long> onlyFrom = std::nullopt);
    // Whether the clipboard is still ours: false from the moment another program took it.
    bool owns() const { return m_owns; }
    // The window that holds the clipboard while it is ours.
    unsigned long window() const { return m_window; }

    // Reads larger than this go in pieces (the INCR transfer); a reader that takes no piece for
    // `transferPatienceMs` is given up.
    static constexpr int transferPatienceMs = 5000;
    // How long `own` waits for the server's time to move past the last change; a change is stamped
    // at most a few milliseconds ahead of the server's clock.
    static constexpr int laterStampWaitMs = 200;

private:
    struct Loop;
    explicit SelectionOwner(std::unique_ptr<Loop> loop);
    void run();

    std::unique_ptr<Loop> m_loop;
    unsigned long m_window = 0;
    std::atomic<bool> m_owns{false};

    // The one request the owner's thread carries out for the caller of `own`.
    std::mutex m_mutex;
    std::condition_variable m_answered;
    // Numbered, so that an answer that came too late is never taken for the next request's.
    quint64 m_requests = 0;
    struct Request
    {
        quint64 number = 0;
        std::vector<Target> targets;
        std::optional<unsigned long> onlyFrom;
    };
    std::optional<Request> m_request;
    std::optional<std::pair<quint64, quint64>> m_answer;
    bool m_stopping = false;
    // The X server went away: the thread has ended, and no request is answered any more.
    bool m_lost = false;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};
