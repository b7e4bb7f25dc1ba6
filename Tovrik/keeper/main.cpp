// The clipboard keeper: started by Tovrik as it quits while it holds the clipboard on a desktop
// without a clipboard manager. It reads the contents from its standard input (the window that
// held them, then the formats), takes the clipboard over only while that window still holds it or
// nobody does (a newer copy always wins), and serves the contents until someone else copies.
#include <QClipboard>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <X11/Xlib.h>

int main(int argc, char **argv)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QByteArray payload = input.readAll();
    quint64 heldBy = 0;
    QList<QPair<QString, QByteArray>> formats;
    QDataStream in(payload);
    in >> heldBy >> formats;
    if (in.status() != QDataStream::Ok || formats.isEmpty())
        return 1;

    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tovrik-clipboard-keeper"));
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    XCloseDisplay(display);
    if (owner != None && owner != Window(heldBy))
        return 0; // someone copied something newer meanwhile

    auto *data = new QMimeData;
    for (const auto &[format, bytes] : formats)
        data->setData(format, bytes);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    QObject::connect(clipboard, &QClipboard::changed, &app, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            app.quit();
    });
    return app.exec();
}
