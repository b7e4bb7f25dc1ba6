#pragma once

#include "Tovrik/desktop/FrontApplication.h"
#include "Tovrik/desktop/KeyPoster.h"

#include <QString>

#include <optional>

// Which keys make the copy or paste stroke in a given application. Terminals get none: Ctrl+C
// interrupts the running program, and xterm (among others) reads Ctrl+Shift+C as Ctrl+C too; which
// keys a terminal takes as copy depends on the user's bindings, which cannot be read.
struct EditKeyStroke
{
    char letter = 'c'; // the letter key, 'c' or 'v'
    bool control = true;
    bool shift = false;

    friend bool operator==(const EditKeyStroke &, const EditKeyStroke &) = default;

    // None for a terminal.
    static std::optional<EditKeyStroke> forApplication(EditKey key, const FrontApp &app);
    // True for the identifiers (desktop-file id or window class) of the known terminal emulators.
    static bool isTerminal(const QString &appIdentifier);
};
