// Sends arbitrary bytes over the sign-in callback channel, as any process of the user may.
// Reading them may not crash; what the program takes is one line, within the channel's bound,
// and only when a whole line came.
// fuzz-core-sources: Tovrik/account/CallbackChannel.cpp
#include "Tovrik/account/CallbackChannel.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Channel
{
    Channel()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
        static int argc = 1;
        static char name[] = "callback_channel_fuzzer";
        static char *argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        channel = new CallbackChannel;
        QObject::connect(channel, &CallbackChannel::callbackReceived, [this](const QString &url) {
            received = url;
            ++count;
        });
        if (!channel->listen())
            std::abort();
    }
    QTemporaryDir folder{QStringLiteral("/tmp/tovrik-channel-fuzz-XXXXXX")};
    QCoreApplication *app = nullptr;
    CallbackChannel *channel = nullptr;
    QString received;
    int count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Channel channel;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    channel.count = 0;
    QLocalSocket client;
    client.connectToServer(CallbackChannel::socketPath());
    if (!client.waitForConnected(1000))
        std::abort();
    client.write(bytes);
    client.flush();
    // Without a line break the channel only waits; a few turns show that it took nothing.
    const int turns = bytes.contains('\n') ? 50 : 3;
    for (int i = 0; i < turns && channel.count == 0 && client.state() == QLocalSocket::ConnectedState; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        client.waitForReadyRead(0);
    }
    client.abort();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (channel.count > 1)
        std::abort();
    if (channel.count == 1 && (!bytes.contains('\n') || channel.received.contains(QLatin1Char('\n')) ||
                               channel.received.size() >= CallbackChannel::maxCallbackBytes))
        std::abort();
    return 0;
}
