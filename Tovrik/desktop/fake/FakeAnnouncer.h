#pragma once

#include "Tovrik/desktop/Announcer.h"

#include <QStringList>

// Records the spoken texts in order.
class FakeAnnouncer final : public Announcer
{
public:
    void announce(const QString &text) override { spoken.append(text); }
    QStringList spoken;
};
