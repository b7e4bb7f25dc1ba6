// The clipboard keeper: one per user and display session, started by the first Tovrik that needs
// it. It holds the clipboards Tovrik puts back for the user, so that they outlive the program
// however it ends (a quit, a crash, a kill), and ends once no program is connected and it holds
// nothing (see ClipboardKeeper).
#include "Tovrik/desktop/x11/DisplayLoss.h"
#include "Tovrik/desktop/x11/KeeperProtocol.h"
#include "Tovrik/keeper/ClipboardKeeper.h"

#include <QCoreApplication>
#include <QLockFile>

#include <csignal>

int main(int argc, char **argv)
{
    // The program that started the keeper may be long gone, and with it the reader of the standard
    // error the keeper inherited: a report must never end the keeper and lose the clipboard.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tovrik-clipboard-keeper"));
    // The X server going away (a logout) ends the keeper quietly, with one line, whichever of its
    // connections meets it first: there is nothing left to keep.
    DisplayLoss::install("tovrik-clipboard-keeper");
    const QString socketPath = KeeperProtocol::socketPath();
    // One keeper per display: a second one, started by two programs at once, leaves at once. A lock
    // left by a keeper that died is taken over (its process is gone).
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;
    ClipboardKeeper keeper;
    if (!keeper.start(socketPath))
        return 1;
    return app.exec();
}
