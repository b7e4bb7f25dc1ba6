#pragma once

#include "Tovrik/desktop/KeyTap.h"

#include <vector>

// A key tap whose events the test injects.
class FakeKeyTap final : public KeyTap
{
public:
    bool start(Handler handler) override;
    void stop() override;
    bool isRunning() const override { return bool(m_handler); }
    void deliverPending() override;

    // Delivers one event as the tap would; dropped while the tap is not running.
    void inject(const TapEvent &event);
    // An event that has reached a busy program but is not read yet: `deliverPending` hands it over
    // (the program's own call, or the test's when the event loop would come round).
    void arrive(const TapEvent &event) { m_pending.push_back(event); }

    bool failStart = false; // start() fails while set, as without a display
    int startAttempts = 0;

private:
    Handler m_handler;
    std::vector<TapEvent> m_pending;
};
