#pragma once

#include <QCoroTask>
#include <QString>

// The two synthetic key strokes the program sends to other applications.
enum class EditKey { copy, paste };

// Posts a synthetic copy or paste stroke to the focused window. Which keys make the stroke
// depends on the application (Ctrl+C / Ctrl+V, Ctrl+Shift+C / Ctrl+Shift+V in terminals).
class KeyPoster
{
public:
    virtual ~KeyPoster() = default;

    // Posts the stroke for the front application `appIdentifier` (FrontApplication's identifier).
    // Waits first, without blocking the event loop, until the user has let go of every modifier
    // key, so the stroke is not turned into another shortcut. False when nothing was posted (a
    // modifier still held after the wait, or no display).
    virtual QCoro::Task<bool> post(EditKey key, QString appIdentifier) = 0;
};
