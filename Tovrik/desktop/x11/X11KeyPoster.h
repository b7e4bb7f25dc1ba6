#pragma once

#include "Tovrik/desktop/KeyPoster.h"
#include "Tovrik/desktop/x11/X11Connection.h"

class Scheduler;

// Synthetic copy and paste strokes through the XTest extension, sent to whatever window has the
// keyboard focus.
class X11KeyPoster final : public KeyPoster
{
public:
    explicit X11KeyPoster(Scheduler &scheduler);
    ~X11KeyPoster() override;

    QCoro::Task<bool> post(EditKey key, QString appIdentifier) override;

    // How long a stroke waits for the user to let go of the modifier keys: long enough for the
    // release that ends a gesture, short enough that a key held on purpose does not stall a job.
    static constexpr double modifierWait = 1.0;
    static constexpr double modifierPoll = 0.01;

private:
    bool ensureConnection();
    bool modifierHeld() const;
    bool send(const struct EditKeyStroke &stroke);

    Scheduler &m_scheduler;
    std::unique_ptr<X11Connection> m_x;
};
