// A second program process as the desktop starts it for a tovrik: URL: forwards the URL to the
// running program and exits (0 delivered, 1 nobody took it, 2 no URL given).
#include "Tovrik/account/CallbackChannel.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool delivered = false;
    if (!CallbackChannel::forwardFromArguments(QCoreApplication::arguments(), &delivered))
        return 2;
    return delivered ? 0 : 1;
}
