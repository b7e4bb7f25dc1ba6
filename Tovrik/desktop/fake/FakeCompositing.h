#pragma once

#include "Tovrik/desktop/Compositing.h"

// A compositing manager that starts and stops when the test says so.
class FakeCompositing final : public Compositing
{
public:
    explicit FakeCompositing(bool running = true) : m_running(running) {}
    bool isRunning() const override { return m_running; }
    void setRunning(bool running)
    {
        if (running == m_running)
            return;
        m_running = running;
        emit runningChanged(running);
    }

private:
    bool m_running;
};
