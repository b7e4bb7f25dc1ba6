#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the program was asked on its command line. Read before anything touches the display, so
// that --help, --version and mistakes answer in any terminal.
struct CommandLine
{
    // The browser's sign-in callback, handed to the running program.
    std::optional<QString> callbackURL;
    // Set when the program should print this and end with `exitCode` instead of running.
    std::optional<QString> output;
    bool outputIsError = false;
    int exitCode = 0;

    // Needs a QCoreApplication.
    static CommandLine parse(const QStringList &arguments);

    // An unknown option or a stray argument.
    static constexpr int usageErrorCode = 2;
};

// Whether an X11 display can be reached; when not, the one line that says why.
std::optional<QString> displayProblem();

// In a Wayland session the program runs through XWayland; the line that says what it reaches.
std::optional<QString> waylandNotice();
