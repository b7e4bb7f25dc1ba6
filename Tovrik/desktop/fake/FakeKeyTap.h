#pragma once

#include "Tovrik/desktop/KeyTap.h"

// A key tap whose events the test injects.
class FakeKeyTap final : public KeyTap
{
public:
    bool start(Handler handler) override;
    void stop() override;
    bool isRunning() const override { return bool(m_handler); }

    // Delivers one event as the tap would; dropped while the tap is not running.
    void inject(const TapEvent &event);

    bool failStart = false; // start() fails while set, as without a display
    int startAttempts = 0;

private:
    Handler m_handler;
};
