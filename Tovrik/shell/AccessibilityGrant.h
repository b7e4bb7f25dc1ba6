#pragma once

#include <QObject>

// Whether the desktop lets the program read and write other programs' text and watch the Shift
// keys. Windows observe it; the application controller sets it from its permission poll.
// Main thread only.
class AccessibilityGrant : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasAccessibility READ hasAccessibility NOTIFY hasAccessibilityChanged)
public:
    explicit AccessibilityGrant(bool granted, QObject *parent = nullptr) : QObject(parent), m_granted(granted) {}

    bool hasAccessibility() const { return m_granted; }
    // An equal value is stored without telling anyone; only a change notifies.
    void setHasAccessibility(bool granted)
    {
        if (granted == m_granted)
            return;
        m_granted = granted;
        emit hasAccessibilityChanged(granted);
    }

signals:
    void hasAccessibilityChanged(bool granted);

private:
    bool m_granted = false;
};
