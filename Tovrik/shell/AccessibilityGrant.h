#pragma once

#include "TovrikCore/runtime/CancelToken.h"
#include "TovrikCore/runtime/Liveness.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

class Scheduler;

// Whether the desktop lets the program read and write other programs' text and watch the Shift
// keys, and the start of the key tap that waits for it. Windows observe the flag; the tour sets it
// when it learns that the permission was granted. Main thread only.
class AccessibilityGrant : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasAccessibility READ hasAccessibility NOTIFY hasAccessibilityChanged)
public:
    // While the program waits for the key tap, it checks again once a second, without limit.
    static constexpr double pollInterval = 1.0;

    // The key tap as the grant starts it.
    struct KeyTap
    {
        // Whether the desktop lets the program watch keys and read text now.
        std::function<bool()> isTrusted;
        // Starts the tap; true when it runs after the call.
        std::function<bool()> start;
        // The desktop's own question for the permission.
        std::function<void()> ask;
    };

    explicit AccessibilityGrant(bool granted, QObject *parent = nullptr);
    ~AccessibilityGrant() override;

    bool hasAccessibility() const { return m_granted; }
    // An equal value is stored without telling anyone; only a change notifies.
    void setHasAccessibility(bool granted);

    // The launch's start of the key tap. The tap starts now when `startNow` (the desktop allowed
    // it a moment ago), and the flag takes the desktop's answer. When the tap does not run after
    // that (no permission, or the tap could not be made), the desktop's question comes first when
    // `askFirst`, and a poll then starts the tap as soon as the desktop allows it and it can be
    // made. The tap is never started while the permission is missing.
    void startKeyTap(KeyTap tap, Scheduler &scheduler, bool startNow, bool askFirst);
    bool isWaitingForKeyTap() const { return m_waiting; }

signals:
    void hasAccessibilityChanged(bool granted);

private:
    QCoro::Task<> pollForKeyTap(Scheduler *scheduler, CancelToken ended);

    bool m_granted = false;
    KeyTap m_tap;
    bool m_waiting = false;
    CancelToken m_pollEnded;
    Liveness m_liveness;
};
