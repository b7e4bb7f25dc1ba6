// A real Qt Quick window for desktop tests: a one-line field ("line", a Controls TextField) and a
// multi-line field ("notes", a Controls TextArea). Driven over stdin/stdout exactly like qt_target
// (one JSON object per line, offsets in UTF-16 code units).
#include "TargetChannel.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Loads the window from this QML text, then answers each command by looking the field up by its
// objectName and reading or writing its QML properties, so both fields share one path. main builds
// the engine, the key log and the command channel in that order, and announces the window once it
// is exposed. Everything runs on the one event loop, and the window pointer stays valid as long as
// the engine. The string is raw, so the \n in the notes reaches QML as an escape and becomes a
// line break there.
const char *const kQml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
ApplicationWindow {
    title: "Qt Quick Target"
    width: 480; height: 260; x: 40; y: 40
    visible: true
    ColumnLayout {
        anchors.fill: parent
        TextField { objectName: "line"; Layout.fillWidth: true; Accessible.name: "QuickLineField"
                    text: "Hi there selected-word end" }
        TextArea { objectName: "notes"; Layout.fillWidth: true; Layout.fillHeight: true
                   Accessible.name: "QuickNotesField"; text: "first line\nsecond line with target text" }
    }
}
)";

QJsonObject run(QQuickWindow *window, KeyLog &keyLog, const QJsonObject &command)
{
    const QString cmd = command["cmd"].toString();
    if (cmd == "keys")
        return {{"ok", true}, {"keys", keyLog.keys}};
    const QString name = command["field"].toString();
    auto *field = window->findChild<QQuickItem *>(name);
    // A command without a field gives a null name, which findChild matches to any item; the name
    // check is what refuses it.
    if (!field || (name != "line" && name != "notes"))
        return failure("unknown field");
    if (cmd == "set") {
        field->setProperty("text", command["text"].toString());
        return {{"ok", true}};
    }
    if (cmd == "select") {
        const int start = command["start"].toInt(), length = command["length"].toInt();
        // select takes an end position, not a length: start 3 and length 2 select from 3 to 5.
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, start), Q_ARG(int, start + length));
        return {{"ok", true}};
    }
    if (cmd == "focus") {
        // Activation is a request to the window system, so "focused" in a later get may turn true
        // only after this reply.
        window->requestActivate();
        field->forceActiveFocus();
        return {{"ok", true}};
    }
    if (cmd == "get") {
        // With nothing selected both ends are equal, which gives length 0.
        const int start = field->property("selectionStart").toInt();
        const int end = field->property("selectionEnd").toInt();
        return {{"ok", true},
                {"text", field->property("text").toString()},
                {"start", start},
                {"length", end - start},
                {"cursor", field->property("cursorPosition").toInt()},
                {"focused", field->hasActiveFocus()}};
    }
    return failure("unknown command");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    app.setApplicationName("tovrik-quick-target");
    app.setDesktopFileName("tovrik-quick-target");
    QQmlApplicationEngine engine;
    engine.loadData(kQml);
    // QML that fails to load leaves no root object, and first() must not be called on an empty
    // list.
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    KeyLog keyLog;
    // Key events reach the window before the item with focus, so one filter logs the keys for both
    // fields.
    window->installEventFilter(&keyLog);
    if (auto *line = window->findChild<QQuickItem *>("line"))
        line->forceActiveFocus();

    const auto channel =
        serveCommands([&](const QJsonObject &command) { return run(window, keyLog, command); });
    // Ready once the window is exposed.
    auto announce = std::make_shared<QTimer>();
    announce->setInterval(20);
    // Looks every 20 ms until the window is exposed; stopping the timer first keeps the ready line
    // to one.
    QObject::connect(announce.get(), &QTimer::timeout, &app, [&, announce] {
        if (!window->isExposed())
            return;
        announce->stop();
        reply({{"ready", true},
               {"window", qint64(window->winId())},
               {"pid", qint64(QCoreApplication::applicationPid())}});
    });
    announce->start();
    return app.exec();
}
