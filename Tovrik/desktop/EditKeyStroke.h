#pragma once

#include "Tovrik/desktop/KeyPoster.h"

#include <QString>

// Which keys make the copy or paste stroke in a given application. Terminals keep Ctrl+C for
// interrupting the running program, so they copy and paste with Ctrl+Shift+C / Ctrl+Shift+V.
struct EditKeyStroke
{
    char letter = 'c'; // the letter key, 'c' or 'v'
    bool control = true;
    bool shift = false;

    friend bool operator==(const EditKeyStroke &, const EditKeyStroke &) = default;

    static EditKeyStroke forApplication(EditKey key, const QString &appIdentifier);
    // True for the identifiers (desktop-file id or window class) of the known terminal emulators.
    static bool isTerminal(const QString &appIdentifier);
};
