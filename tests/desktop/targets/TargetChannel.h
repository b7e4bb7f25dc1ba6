#pragma once
// What the Qt Widgets and Qt Quick target windows share: the command channel over stdin/stdout (one
// JSON object per line, offsets in UTF-16 code units) and the log of the keys the window received.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSocketNotifier>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

inline void reply(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
}

inline QJsonObject failure(const QString &why)
{
    return {{"ok", false}, {"error", why}};
}

// Records every key press that reaches the window, so tests can tell what our synthetic keys
// delivered.
class KeyLog : public QObject
{
public:
    QJsonArray keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat())
#if QT_VERSION_MAJOR >= 6
                keys.append(QKeySequence(key->keyCombination()).toString(QKeySequence::PortableText));
#else
                keys.append(
                    QKeySequence(key->key() | int(key->modifiers())).toString(QKeySequence::PortableText));
#endif
        }
        return QObject::eventFilter(watched, event);
    }
};

// Answers the test's commands with `run` until it sends "quit" or goes away (the application then
// quits); the channel lives as long as the returned notifier.
inline std::unique_ptr<QSocketNotifier> serveCommands(std::function<QJsonObject(const QJsonObject &)> run)
{
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input.get(), &QSocketNotifier::activated, QCoreApplication::instance(),
                     [pending, run = std::move(run)] {
                         char buffer[4096];
                         const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                         if (n <= 0) {
                             QCoreApplication::quit(); // the test went away
                             return;
                         }
                         pending->append(buffer, n);
                         for (qsizetype end; (end = pending->indexOf('\n')) >= 0;
                              pending->remove(0, end + 1)) {
                             const QJsonObject command = QJsonDocument::fromJson(pending->left(end)).object();
                             if (command["cmd"].toString() == "quit") {
                                 QCoreApplication::quit();
                                 return;
                             }
                             reply(run(command));
                         }
                     });
    return input;
}
