#pragma once

#include "Tovrik/desktop/AwayNotifications.h"
#include "Tovrik/desktop/x11/X11Connection.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <map>
#include <memory>

class QSocketNotifier;

// The desktop's away notifications: logind on the system bus (PrepareForSleep; the session's
// Lock, LockedHint and Active), org.freedesktop.ScreenSaver's ActiveChanged on the session bus,
// and the X server's screen-saver notify. Whatever of these is missing simply never fires.
class DesktopAwayNotifications final : public QObject, public AwayNotifications
{
    Q_OBJECT
public:
    // The buses are parameters so that tests can hand private ones.
    DesktopAwayNotifications(QDBusConnection systemBus = QDBusConnection::systemBus(),
                             QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);
    ~DesktopAwayNotifications() override;

    Token addObserver(Name name, std::function<void()> block) override;
    void removeObserver(Token token) override;

    // The logind session being watched, once it is known (for logs and tests).
    QString sessionPath() const { return m_sessionPath; }

signals:
    void sessionFound(const QString &path);

private slots:
    void prepareForSleep(bool start);
    void sessionLocked();
    void sessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                  const QStringList &invalidated);
    void screenSaverActiveChanged(bool active);

private:
    void post(Name name);
    void watchSession(const QString &path);
    void readXEvents();

    QDBusConnection m_system;
    QDBusConnection m_session;
    QString m_sessionPath;
    std::unique_ptr<X11Connection> m_x;
    int m_xEventBase = 0;
    QSocketNotifier *m_xNotifier = nullptr;
    Token m_last = 0;
    std::map<Token, std::pair<Name, std::function<void()>>> m_observers;
};
