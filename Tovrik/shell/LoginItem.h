#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Launching at login, over the desktop's autostart folder: our entry is
// $XDG_CONFIG_HOME/autostart/app.tovrik.Tovrik.desktop and starts the program that is running now.
// Keeps an observable copy of the entry's status and of the last failure for the settings window
// and the tour. Main thread only; every change is made and read synchronously.
class LoginItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status WRITE setStatus NOTIFY statusChanged)

public:
    enum class Status {
        notRegistered,    // no entry
        enabled,          // our entry, switched on
        requiresApproval, // our entry, switched off by the desktop's startup settings
        notFound,         // the program's own executable cannot be located
    };
    Q_ENUM(Status)

    // Where the entry lives and what it starts; the real ones by default, other ones in tests.
    struct Location
    {
        QString executable;   // absolute path of the program
        QString configFolder; // $XDG_CONFIG_HOME
        static Location current();
    };

    explicit LoginItem(QObject *parent = nullptr);
    explicit LoginItem(Location location, QObject *parent = nullptr);

    Status status() const { return m_status; }
    // The settings window stores a fresh readStatus() here when the program becomes active.
    void setStatus(Status status);
    const std::optional<QString> &failure() const { return m_failure; }
    void setFailure(const std::optional<QString> &failure);

    // Launch at login counts as on while our entry is there, switched on or not.
    bool isOn() const { return m_status == Status::enabled || m_status == Status::requiresApproval; }

    // Writes or removes the entry, then reads the status again. A failure is logged and kept as
    // the failure text; a success clears it.
    void setEnabled(bool enabled);

    // What the autostart folder holds for us right now.
    Status readStatus() const;
    QString entryPath() const;

    // The General tab's "Open Startup Applications…": starts the startup-applications settings of
    // the desktop named in XDG_CURRENT_DESKTOP (KDE's autostart module, xfce4-session-settings,
    // mate-session-properties, …) where that program is installed, else shows the autostart folder
    // in the file manager, where our entry can be switched back on. False when neither opened.
    bool openLoginItems() const;

    // The Exec value that starts `program` with no arguments, quoted and escaped so that any
    // path (spaces, quotes, $, %, backslashes, line breaks) reaches the program unchanged.
    static QString execValue(const QString &program);

    static constexpr const char *entryFileName = TOVRIK_APP_ID ".desktop";

signals:
    void statusChanged();
    void failureChanged();

private:
    // Empty on success, else why it failed.
    QString writeEntry() const;
    QString removeEntry() const;
    bool executableExists() const;

    Location m_location;
    Status m_status = Status::notRegistered;
    std::optional<QString> m_failure;
};
