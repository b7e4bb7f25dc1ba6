/*
 * Starts a small test program as a child process and talks to it in JSON, one object per line in
 * each direction. launch() waits for the child's first object, which brings its process and window
 * numbers; after that the field operations go through command(), which writes one line and has
 * readReply() collect the answer. Bytes read but not yet used stay in pending_ between calls.
 * activate() goes round the child and runs xdotool instead.
 */
#include "TargetWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Ceilings for a broken run only: a loaded machine running many sessions at once can take seconds to
// start a toolkit and register it on the accessibility bus.
constexpr int kTargetStartTimeoutMs = 40000;
constexpr int kReplyTimeoutMs = 10000;
} // namespace

std::unique_ptr<TargetWindow> TargetWindow::launch(Toolkit toolkit, QString *error)
{
    std::unique_ptr<TargetWindow> target(new TargetWindow);
    target->toolkit_ = toolkit;
    // The child's stderr goes to the test's own, which keeps it out of the stdout that readReply()
    // parses.
    target->process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    switch (toolkit) {
    case Toolkit::Qt:
        target->process_.start(QStringLiteral(TOVRIK_BINARY_DIR "/tests/qt_target"), {});
        break;
    case Toolkit::Qt5:
        target->process_.start(QStringLiteral(TOVRIK_BINARY_DIR "/tests/qt5_target"), {});
        break;
    case Toolkit::Quick:
        target->process_.start(QStringLiteral(TOVRIK_BINARY_DIR "/tests/quick_target"), {});
        break;
    case Toolkit::Gtk:
        target->process_.start(QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral(TOVRIK_SOURCE_DIR "/tests/desktop/targets/gtk_target.py")});
        break;
    case Toolkit::Gtk4:
        target->process_.start(QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral(TOVRIK_SOURCE_DIR "/tests/desktop/targets/gtk4_target.py")});
        break;
    }
    // A program that cannot be started leaves process_ not running, so this ends long before the
    // timeout; the object returned then has no "ready", which reads as false.
    const QJsonObject ready = target->readReply(kTargetStartTimeoutMs);
    if (!ready["ready"].toBool()) {
        if (error)
            *error =
                QStringLiteral("the target window did not start: %1").arg(target->process_.errorString());
        // Dropping target runs the destructor, which ends a child that is still running.
        return nullptr;
    }
    target->pid_ = ready["pid"].toInteger();
    target->window_ = quint64(ready["window"].toInteger());
    return target;
}

TargetWindow::~TargetWindow()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.write("{\"cmd\":\"quit\"}\n");
    // Closing stdin also gives the child an end of file. One still there after 3 s is killed, then
    // waited for so that QProcess is not destroyed while it runs.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString TargetWindow::expectedIdentifier() const
{
    switch (toolkit_) {
    case Toolkit::Qt:
        return QStringLiteral("tovrik-qt-target");
    case Toolkit::Qt5:
        return QStringLiteral("tovrik-qt5-target");
    case Toolkit::Quick:
        return QStringLiteral("tovrik-quick-target");
    case Toolkit::Gtk:
        return QStringLiteral("Tovrik-gtk-target");
    case Toolkit::Gtk4:
        return QStringLiteral("tovrik-gtk4-target");
    }
    return {};
}

QJsonObject TargetWindow::readReply(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // A read may bring half a line or several: only the text up to a newline is parsed, and
        // the rest stays for the next pass or call.
        const qsizetype end = pending_.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
            if (document.isObject())
                return document.object();
            continue; // not one of ours (a toolkit warning on stdout)
        }
        // Checked after pending_, so a full line read just before the exit or the deadline still
        // counts.
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return {{"ok", false}, {"error", "no reply"}};
        // Short waits with the event loop in between: the target may be asking this process for
        // the clipboard while we wait for its answer.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        process_.waitForReadyRead(5);
        pending_.append(process_.readAllStandardOutput());
    }
}

QJsonObject TargetWindow::command(const QJsonObject &command)
{
    // Compact JSON holds no line break, so the newline marks the end of the command. Replies are
    // not numbered: the next object read is taken as the answer, so commands must go one at a
    // time.
    process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    return readReply(kReplyTimeoutMs);
}

TargetWindow::Field TargetWindow::field(const QString &name)
{
    const QJsonObject reply = command({{"cmd", "get"}, {"field", name}});
    // Without an answer the missing keys give an empty text, zeros and false.
    return {reply["text"].toString(), reply["start"].toInt(),    reply["length"].toInt(),
            reply["cursor"].toInt(),  reply["focused"].toBool(), reply["changedAt"].toDouble()};
}

bool TargetWindow::setText(const QString &name, const QString &text)
{
    return command({{"cmd", "set"}, {"field", name}, {"text", text}})["ok"].toBool();
}

bool TargetWindow::select(const QString &name, int start, int length)
{
    return command({{"cmd", "select"}, {"field", name}, {"start", start}, {"length", length}})["ok"].toBool();
}

bool TargetWindow::focus(const QString &name)
{
    return command({{"cmd", "focus"}, {"field", name}})["ok"].toBool();
}

QStringList TargetWindow::keys()
{
    QStringList keys;
    // Without an answer the array is empty, and so is the list.
    for (const QJsonValue &key : command({{"cmd", "keys"}})["keys"].toArray())
        keys << key.toString();
    return keys;
}

bool TargetWindow::activate()
{
    // windowactivate needs a window manager; windowfocus works without one.
    const QString id = QString::number(window_);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    if (xdotool.waitForFinished(5000) && xdotool.exitCode() == 0)
        return true;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}
