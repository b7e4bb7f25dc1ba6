#pragma once

#include "Tovrik/desktop/Announcer.h"

#include <QPointer>

class QObject;

// Speaks through a visible object's accessible name: screen readers read out a name change of the
// object they follow (the chip), as there is no announcement event to send on this desktop.
class AccessibleAnnouncer final : public Announcer
{
public:
    explicit AccessibleAnnouncer(QObject *speaker) : m_speaker(speaker) {}
    void announce(const QString &text) override;

private:
    QPointer<QObject> m_speaker;
};
