#pragma once

#include "Tovrik/desktop/IdleTime.h"
#include "Tovrik/desktop/x11/X11Connection.h"

// Seconds since the last key or pointer input, from the X server's screen-saver extension.
class X11IdleTime final : public IdleTime
{
public:
    X11IdleTime();
    ~X11IdleTime() override;
    std::optional<double> secondsSinceInput() const override;

private:
    std::unique_ptr<X11Connection> m_x;
    bool m_available = false;
};
