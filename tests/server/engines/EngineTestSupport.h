#pragma once

#include "server/RewriteEngine.h"

#include <QStringList>

#include <atomic>

// Collects what an engine streams, and can play a client that has gone away.
class RecordingOutput : public RewriteOutput
{
public:
    bool delta(const QString &piece) override
    {
        pieces.append(piece);
        return !gone;
    }
    bool cancelled() const override { return gone; }

    QString text() const { return pieces.join(QString()); }

    QStringList pieces;
    std::atomic<bool> gone{false};
};
