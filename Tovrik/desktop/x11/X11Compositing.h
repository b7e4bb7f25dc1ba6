#pragma once

#include "Tovrik/desktop/Compositing.h"

#include <memory>

class QSocketNotifier;
class X11Connection;

// A compositing manager owns the _NET_WM_CM_S<screen> selection of the screen it composites;
// XFixes tells us each time that selection changes hands, so a compositor starting or stopping
// while a chip shows is followed at once.
class X11Compositing final : public Compositing
{
public:
    explicit X11Compositing(QObject *parent = nullptr);
    ~X11Compositing() override;

    bool isRunning() const override { return m_running; }

private:
    void readEvents();
    bool ask() const;

    std::unique_ptr<X11Connection> m_connection;
    QSocketNotifier *m_notifier = nullptr;
    unsigned long m_selection = 0;
    int m_fixesEvent = 0;
    bool m_running = true;
};
