#pragma once
// A panel of the test's own: a StatusNotifierWatcher on the session bus, in a process of its own
// (sni_watcher), so Qt programs export their
// tray icon as a StatusNotifierItem with a com.canonical.dbusmenu menu), and a reader that looks at
// the registered item over D-Bus as a panel does: its menu layout, its icon, its tooltip, and a
// click on a menu item.
#include <QDBusConnection>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

class Panel
{
public:
    struct Entry
    {
        int id = 0;
        QString label;
        bool enabled = true;
        bool visible = true;
        bool separator = false;
        bool hasIcon = false;
        QStringList shortcut; // e.g. {"Control", ","}
    };

    Panel();
    ~Panel();
    // False when the watcher did not start (another panel runs on this bus).
    bool ok() const { return m_ok; }

    // Waits until a program registered an item (the newest is the one read).
    bool waitForItem(int timeoutMs = 40000);
    QString item();

    // The visible top-level entries of the item's menu, top to bottom; empty when unreadable.
    QList<Entry> menu();
    // The labels of menu(), separators as "---", disabled entries in brackets.
    QStringList outline();
    bool waitForOutline(const std::function<bool(const QStringList &)> &holds, int timeoutMs = 20000);
    // Sends the menu's "clicked" event to the entry with this label.
    bool click(const QString &label);

    // The largest pixmap of the item's icon; null when none.
    QImage icon();
    QString toolTipTitle();

private:
    QVariant property(const QString &interface, const QString &name);
    // The object path of the item's menu; empty when it has none.
    QString menuPath();
    QStringList items();

    QProcess m_watcher;
    QByteArray m_watcherOutput;
    QDBusConnection m_reader;
    bool m_ok = false;
};
