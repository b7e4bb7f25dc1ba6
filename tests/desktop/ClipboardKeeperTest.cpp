// The clipboard keeper as a program meets it: the real keeper process on the session's X server,
// with this test in the program's place (its own X connection and window, the keeper's socket).
#include "SampleTexts.h"
#include "Tovrik/desktop/x11/KeeperProtocol.h"
#include "tests/desktop/DesktopWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

const QString kPrivateFormat = QStringLiteral("application/x-tovrik-test-private");
const QByteArray kPrivateBytes("\x01\x02private\x00data", 14);
using SampleTexts::kUserClipboardText;

// A client of the X server with one window that can take the clipboard, as a program holds it.
class Client
{
public:
    Client() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSync(m_display, False);
    }
    ~Client() { end(); }
    bool ok() const { return m_display; }
    Window window() const { return m_window; }
    bool take()
    {
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        return owner() == m_window;
    }
    Window owner() { return XGetSelectionOwner(m_display, m_clipboard); }
    // Ends the connection, and the client's hold on the clipboard with it, as a killed program's.
    void end()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
    }

private:
    Display *m_display;
    Atom m_clipboard = 0;
    Window m_window = 0;
};

// The program's end of the keeper's socket.
class Line
{
public:
    bool connect()
    {
        return waitUntil([&] {
            m_socket.connectToServer(KeeperProtocol::socketPath());
            return m_socket.waitForConnected(200);
        });
    }
    std::optional<KeeperProtocol::Answer> next(int timeoutMs = 10000)
    {
        std::optional<KeeperProtocol::Answer> answer;
        waitUntil(
            [&] {
                m_socket.waitForReadyRead(50);
                m_reader.append(m_socket.readAll());
                if (const auto body = m_reader.next())
                    answer = KeeperProtocol::decodeAnswer(*body);
                return answer.has_value();
            },
            timeoutMs);
        return answer;
    }
    void send(const KeeperProtocol::Hold &hold)
    {
        m_socket.write(KeeperProtocol::encode(hold));
        m_socket.waitForBytesWritten(5000);
    }
    void close() { m_socket.abort(); }

private:
    QLocalSocket m_socket;
    KeeperProtocol::Reader m_reader;
};

bool userClipboardServed()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->text() == kUserClipboardText && data->data(kPrivateFormat) == kPrivateBytes;
}

TEST(ClipboardKeeper, HoldsWhatItIsHandedTakesItBackFromAProgramThatEndedAndLeavesOnANewerCopy)
{
    Client program, other;
    ASSERT_TRUE(program.ok() && other.ok());
    QProcess keeper;
    keeper.setProcessChannelMode(QProcess::ForwardedChannels);
    keeper.start(QStringLiteral(TOVRIK_BINARY_DIR "/Tovrik/tovrik-clipboard-keeper"), {});
    ASSERT_TRUE(keeper.waitForStarted());
    Line line;
    ASSERT_TRUE(line.connect());
    const auto hello = line.next();
    ASSERT_TRUE(hello && hello->generation == 0 && hello->window != 0);
    const KeeperProtocol::Formats formats{{QStringLiteral("text/plain"), kUserClipboardText.toUtf8()},
                                          {kPrivateFormat, kPrivateBytes}};

    // A newer copy came before the hand-off: it stays.
    ASSERT_TRUE(other.take());
    line.send({1, program.window(), formats});
    const auto refused = line.next();
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->held);
    EXPECT_EQ(program.owner(), other.window());

    // Handed while the program holds the clipboard: the keeper serves every format.
    ASSERT_TRUE(program.take());
    line.send({2, program.window(), formats});
    const auto held = line.next();
    ASSERT_TRUE(held && held->generation == 2);
    EXPECT_TRUE(held->held);
    EXPECT_EQ(program.owner(), Window(hello->window));
    EXPECT_TRUE(waitUntil(userClipboardServed));

    // The program takes it for a paste of its own and is killed meanwhile: the keeper takes the
    // user's clipboard back.
    ASSERT_TRUE(program.take());
    line.close();
    program.end();
    EXPECT_TRUE(waitUntil([&] { return other.owner() == Window(hello->window); }))
        << "the clipboard's owner is " << other.owner();
    EXPECT_TRUE(waitUntil(userClipboardServed));

    // With no program left, a newer copy leaves the keeper nothing to do.
    ASSERT_TRUE(other.take());
    EXPECT_TRUE(keeper.state() == QProcess::NotRunning || keeper.waitForFinished(20000))
        << "the keeper stayed";
    if (keeper.state() != QProcess::NotRunning) {
        keeper.kill();
        keeper.waitForFinished(3000);
    }
}

} // namespace
