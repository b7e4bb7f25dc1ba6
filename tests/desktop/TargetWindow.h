#pragma once
// A real target window (the Qt or the GTK test program) in the test's desktop session, driven over
// its stdin/stdout so that tests can set and read its fields without trusting the accessibility
// code under test. Offsets are UTF-16 code units for both toolkits.
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class TargetWindow
{
public:
    enum class Toolkit { Qt, Qt5, Gtk, Gtk4, Quick };

    struct Field
    {
        QString text;
        int start = 0;  // selection start (the caret when nothing is selected)
        int length = 0; // selection length
        int cursor = 0;
        bool focused = false;
        double changedAt = 0; // when the text last changed (CLOCK_MONOTONIC seconds); 0: not told
    };

    // Starts the target and waits until its window is shown; null (with `error` set) on failure.
    static std::unique_ptr<TargetWindow> launch(Toolkit toolkit, QString *error = nullptr);
    ~TargetWindow();

    Toolkit toolkit() const { return toolkit_; }
    qint64 pid() const { return pid_; }
    quint64 windowId() const { return window_; }
    // The identifier the front-application lookup should give this window.
    QString expectedIdentifier() const;

    Field field(const QString &name);
    bool setText(const QString &name, const QString &text);
    bool select(const QString &name, int start, int length);
    bool focus(const QString &name);
    QStringList keys();

    // Makes the window the active one (through the window manager when there is one) and waits
    // until the X server has it focused.
    bool activate();

    // One command and its reply; an object with "ok": false when the target did not answer.
    QJsonObject command(const QJsonObject &command);

private:
    TargetWindow() = default;
    Toolkit toolkit_ = Toolkit::Qt;
    QProcess process_;
    QByteArray pending_;
    qint64 pid_ = 0;
    quint64 window_ = 0;
    QJsonObject readReply(int timeoutMs);
};
