#pragma once

#include "Tovrik/desktop/Accessibility.h"

// Accessibility over AT-SPI 2: the focused field of the active window of an application, found
// through the accessibility bus; reads and writes bounded by a 0.25 s call time-out.
class AtspiAccessibility : public Accessibility
{
public:
    AtspiAccessibility();

    ElementRef focusedElement(qint32 pid) override;
    QRect firstScreen() const override;
    bool isTrusted() override;
    void requestTrust() override;

    // How long one call to another application may take before it counts as failed.
    static constexpr int callTimeoutMs = 250;

private:
    bool m_ready = false;
};
