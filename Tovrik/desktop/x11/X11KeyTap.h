#pragma once

#include "Tovrik/desktop/KeyTap.h"
#include "Tovrik/desktop/x11/ServerClock.h"
#include "Tovrik/desktop/x11/X11Connection.h"
#include "Tovrik/desktop/x11/X11EventTranslator.h"

#include <QObject>

#include <memory>
#include <vector>

class Clock;
class QSocketNotifier;

// The listen-only key tap over the X RECORD extension: every client's device events, read on a
// connection of its own whose socket is watched by the event loop, so nothing blocks and nothing
// is intercepted. Keycodes are classified from the keyboard mapping (and again whenever the
// mapping changes); the keys this process posts itself (PostedKeys) are left out.
class X11KeyTap final : public QObject, public KeyTap
{
public:
    explicit X11KeyTap(const Clock &clock);
    ~X11KeyTap() override;

    bool start(Handler handler) override;
    void stop() override;
    bool isRunning() const override { return m_context != 0; }
    void deliverPending() override;

    // Called by the RECORD callback, from inside Xlib: notes one event for delivery.
    void enqueue(int type, unsigned detail, std::uint32_t serverTime)
    {
        m_batch.push_back({type, detail, serverTime});
    }

private:
    struct Raw
    {
        int type;
        unsigned detail;
        std::uint32_t serverTime;
    };

    bool open();
    void readKeyboardMapping();
    void readControlEvents();
    void readRecordedEvents();
    void deliver(const std::vector<Raw> &raws);

    const Clock &m_clock;
    std::unique_ptr<X11Connection> m_control; // queries and the context's life
    std::unique_ptr<X11Connection> m_data;    // the recorded events
    unsigned long m_context = 0;
    std::unique_ptr<QSocketNotifier> m_controlNotifier;
    std::unique_ptr<QSocketNotifier> m_dataNotifier;
    Handler m_handler;
    X11EventTranslator m_translator;
    ServerClock m_serverClock;
    std::vector<Raw> m_batch; // filled by the RECORD callback, delivered once Xlib is done
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
