/*
 * Four signal sources end in post(), which runs the observers registered under the name it is
 * given. The constructor subscribes to logind's sleep signal, the session bus's screen saver and
 * the X server's, each where its connection is there. The login session's own signals follow
 * later, because its object path has to be fetched from logind first by an asynchronous call. Two
 * sources may report the same event, so an observer can be called more than once for it.
 */
#include "Tovrik/desktop/x11/DesktopAwayNotifications.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcAway, "app.tovrik.Tovrik.updates")

namespace {
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
} // namespace

DesktopAwayNotifications::DesktopAwayNotifications(QDBusConnection systemBus, QDBusConnection sessionBus,
                                                   QObject *parent)
    : QObject(parent), m_system(std::move(systemBus)), m_session(std::move(sessionBus))
{
    if (m_system.isConnected()) {
        m_system.connect(login1, login1Path, managerInterface, QStringLiteral("PrepareForSleep"), this,
                         SLOT(prepareForSleep(bool)));
        // Our own session: the one the desktop named, else the one this process belongs to.
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        QDBusMessage call = id.isEmpty()
                                ? QDBusMessage::createMethodCall(login1, login1Path, managerInterface,
                                                                 QStringLiteral("GetSessionByPID"))
                                : QDBusMessage::createMethodCall(login1, login1Path, managerInterface,
                                                                 QStringLiteral("GetSession"));
        // The argument has to match the method's D-Bus signature: GetSessionByPID takes an
        // unsigned 32-bit number, hence the cast, and GetSession a string.
        if (id.isEmpty())
            call << quint32(::getpid());
        else
            call << id;
        // Asked without blocking, so that construction does not wait for logind. The watcher is a
        // child of this object and the callback has it as context, so neither outlives it.
        auto watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *call;
            if (reply.isError()) {
                qCInfo(lcAway, "no login session to watch: %s", qUtf8Printable(reply.error().message()));
                return;
            }
            watchSession(reply.value().path());
        });
    }
    if (m_session.isConnected()) {
        // The screen saver may be published at either path. The empty service name takes the
        // signal from whichever program sends it.
        for (const QString &path :
             {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")})
            m_session.connect(QString(), path, QStringLiteral("org.freedesktop.ScreenSaver"),
                              QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
    }
    m_x = X11Connection::open();
    int errorBase = 0;
    // The server assigns the extension's event numbers when it runs, so the base is kept for
    // readXEvents to recognise the notify event.
    if (m_x && XScreenSaverQueryExtension(m_x->display(), &m_xEventBase, &errorBase)) {
        Display *display = m_x->display();
        XScreenSaverSelectInput(display, DefaultRootWindow(display), ScreenSaverNotifyMask);
        // Xlib only buffers the request. Unless it is flushed here, the server might not learn of
        // it, and no event would arrive to wake the notifier.
        XFlush(display);
        m_xNotifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(m_xNotifier, &QSocketNotifier::activated, this, &DesktopAwayNotifications::readXEvents);
    }
}

DesktopAwayNotifications::~DesktopAwayNotifications() = default;

void DesktopAwayNotifications::watchSession(const QString &path)
{
    m_sessionPath = path;
    m_system.connect(login1, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(sessionLocked()));
    m_system.connect(login1, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    emit sessionFound(path);
}

AwayNotifications::Token DesktopAwayNotifications::addObserver(Name name, std::function<void()> block)
{
    // Tokens count up from 1 and are not handed out twice, so an old token cannot remove a newer
    // observer. The map is sorted by token, which makes post() call observers in the order they
    // were added.
    const Token token = ++m_last;
    m_observers.emplace(token, std::make_pair(name, std::move(block)));
    return token;
}

void DesktopAwayNotifications::removeObserver(Token token)
{
    m_observers.erase(token);
}

void DesktopAwayNotifications::post(Name name)
{
    // The copy also keeps the running function alive if it removes itself. Changes to the list
    // take effect from the next post: an observer added during this round is not called in it.
    const auto observers = m_observers; // an observer may remove observers
    for (const auto &[token, observer] : observers) {
        if (observer.first == name)
            observer.second();
    }
}

void DesktopAwayNotifications::prepareForSleep(bool start)
{
    // logind sends true before the machine sleeps and false after it wakes; waking posts nothing.
    if (start)
        post(Name::displaysSlept);
}

void DesktopAwayNotifications::sessionLocked()
{
    post(Name::screenLocked);
}

void DesktopAwayNotifications::sessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                        const QStringList &)
{
    // PropertiesChanged carries the name of the interface whose properties changed; the session's
    // own is the one of interest.
    if (interface != sessionInterface)
        return;
    // A key that is not in the map gives an invalid variant, which reads as false, so this posts
    // just when LockedHint is reported as true.
    if (changed.value(QStringLiteral("LockedHint")).toBool())
        post(Name::screenLocked);
    // Here false is the news, and a missing key would read as false too. Without the contains()
    // test, a change of LockedHint alone would pass for the session losing the screen.
    if (changed.contains(QStringLiteral("Active")) && !changed.value(QStringLiteral("Active")).toBool())
        post(Name::sessionResignedActive);
}

void DesktopAwayNotifications::screenSaverActiveChanged(bool active)
{
    if (active)
        post(Name::screenSaverStarted);
}

void DesktopAwayNotifications::readXEvents()
{
    Display *display = m_x->display();
    // Xlib can read several events from the socket at once, and the notifier does not fire again
    // for those already in its queue, so the queue is emptied here.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        // The same event type also reports the saver going off, so the state decides.
        // ScreenSaverNotify is an offset: with a base of 92 and an offset of 0, the event's type
        // is 92.
        if (event.type == m_xEventBase + ScreenSaverNotify &&
            reinterpret_cast<XScreenSaverNotifyEvent &>(event).state == ScreenSaverOn)
            post(Name::screenSaverStarted);
    }
}
