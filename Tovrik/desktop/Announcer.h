#pragma once

#include <QString>

// Speaks a short text to the user's screen reader (the chip's "Correcting", an outcome).
class Announcer
{
public:
    virtual ~Announcer() = default;
    virtual void announce(const QString &text) = 0;
};
