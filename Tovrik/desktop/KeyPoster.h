#pragma once

#include <QCoroTask>
#include <QString>

// The two synthetic key strokes the program sends to other applications.
enum class EditKey { copy, paste };

// Posts a synthetic copy or paste stroke to the focused window: Ctrl+C / Ctrl+V, and nothing at
// all to a terminal, where a control key may interrupt the running program.
class KeyPoster
{
public:
    virtual ~KeyPoster() = default;

    // Posts the stroke for the front application `appIdentifier` (FrontApplication's identifier).
    // Waits first, without blocking the event loop, until the user has let go of every modifier
    // key, so the stroke is not turned into another shortcut. False when nothing was posted (a
    // terminal, a modifier still held after the wait, or no display).
    virtual QCoro::Task<bool> post(EditKey key, QString appIdentifier) = 0;
};
