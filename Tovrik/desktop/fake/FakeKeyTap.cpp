/*
 * Passes test events to the handler while one is held; holding a handler is what counts as
 * running.
 */
#include "Tovrik/desktop/fake/FakeKeyTap.h"

#include <utility>

bool FakeKeyTap::start(Handler handler)
{
    ++startAttempts;
    if (m_handler)
        return true;
    if (failStart || !handler)
        return false;
    m_handler = std::move(handler);
    return true;
}

void FakeKeyTap::stop()
{
    m_handler = nullptr;
}

void FakeKeyTap::inject(const TapEvent &event)
{
    if (m_handler) {
        Handler handler = m_handler; // the handler may stop the tap
        handler(event);
    }
}

void FakeKeyTap::deliverPending()
{
    // The queue is emptied first, so events arriving during delivery wait for the next call.
    for (const TapEvent &event : std::exchange(m_pending, {}))
        inject(event);
}
