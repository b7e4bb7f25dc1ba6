#pragma once
// The settings window in a process of its own (the settings_host program), with its own
// $XDG_CONFIG_HOME, read by the test as a screen reader reads it.
#include "ScreenReader.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class SettingsHost
{
public:
    // Starts the host with these arguments and waits until its window is on screen and has
    // registered with the accessibility bus; null (with `error` set) when it did not.
    static std::unique_ptr<SettingsHost> launch(const QStringList &arguments, QString *error,
                                                const QString &dataHome = {});
    // Quits the host unless the test did; a host that does not end cleanly fails the test.
    ~SettingsHost();

    // Asks the host to quit and waits until it has ended: empty when it ended cleanly (exit code
    // 0), else how it ended ("crashed", "exit 1", "did not end").
    QString quit();

    qint64 pid() const { return m_process.processId(); }
    QString configHome() const { return m_config.path(); }
    QString autostartEntry() const { return m_config.path() + "/autostart/app.tovrik.Tovrik.desktop"; }
    // The stored preferences as they are on disk now.
    QJsonObject preferences() const;

    Element window() const { return m_app; }
    // One command on the host's stdin; the reply line ("ok", "item French", ...).
    QByteArray command(const QByteArray &line);
    // Whether the host has said this line (requestTrust, showWelcome, ...) since it started.
    bool said(const QByteArray &line);

    // Opens the settings as the panel's "Settings…" does; how many windows were made so far (0
    // when it failed). Later commands go to the window it opened.
    int open();

    // Gives the window the keyboard focus, as the user who clicks it does, and waits until the
    // X server sends the keys there: keys typed before would go elsewhere. False when it never did.
    bool takeKeyboardFocus();

    // Waits for an element on screen; an empty element after the ceiling.
    Element waitFor(const QString &name, const QString &role = {});
    // Waits until no element of that name is on screen.
    bool waitGone(const QString &name);
    QStringList names() const { return ScreenReader::names(m_app); }

private:
    SettingsHost() = default;
    QByteArray readLine(int timeoutMs);

    QTemporaryDir m_config;
    QProcess m_process;
    QByteArray m_pending;
    QList<QByteArray> m_said;
    unsigned long m_window = 0;
    Element m_app;
    bool m_quit = false;
};
