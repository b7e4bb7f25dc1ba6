// A second program that shares the preferences file: it sets `count` keys named `prefix`0,
// `prefix`1, ... one write each, through the same store the program uses. It says "ready" once
// the store is open and starts when a line arrives on stdin, so two of them can be let go at once.
// Exits 0 when every write succeeded.
#include "TovrikCore/prefs/UserDefaults.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: tovrik_prefs_writer FILE PREFIX COUNT\n");
        return 2;
    }
    UserDefaults defaults(arguments.at(1));
    std::puts("ready");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    bool allWritten = true;
    const int count = arguments.at(3).toInt();
    for (int n = 0; n < count; ++n)
        allWritten =
            defaults.setString(arguments.at(2) + QString::number(n), QStringLiteral("set")) && allWritten;
    return allWritten ? 0 : 1;
}
