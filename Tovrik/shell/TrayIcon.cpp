#include "Tovrik/shell/TrayIcon.h"

#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/MenuBarGlyph.h"
#include "Tovrik/shell/TrayMenu.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <QMenu>

Q_LOGGING_CATEGORY(lcTray, "app.tovrik.Tovrik.tray")

TrayIcon::TrayIcon(AppServices &services, std::function<void()> quit, QObject *parent)
    : QObject(parent), m_services(services), m_menu(std::make_unique<TrayMenu>(services, std::move(quit)))
{
    m_icon.setContextMenu(m_menu->menu());
    // Where a StatusNotifierItem host runs, Qt hands the menu over as a D-Bus copy (a platform
    // menu of its own) for the panel to draw.
    m_menu->setDrawnByPanel(m_menu->menu()->platformMenu() != nullptr);
    connect(&services.preferences, &Preferences::isPausedChanged, this, &TrayIcon::refresh);
    // A click on the icon opens the menu too, as the right button does.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->menu()->popup(QCursor::pos());
    });
    qApp->installEventFilter(this);
    refresh();
}

TrayIcon::~TrayIcon()
{
    qApp->removeEventFilter(this);
    m_icon.setContextMenu(nullptr);
}

bool TrayIcon::show()
{
    m_icon.show();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(lcTray) << "tray icon shown";
        return true;
    }
    qCWarning(lcTray) << "no tray on this desktop: start Tovrik again to open its settings";
    return false;
}

QString TrayIcon::accessibleLabel(bool paused)
{
    // The name stays as it is; only the paused state is translated.
    return paused ? tr("Tovrik, paused") : QStringLiteral("Tovrik");
}

QColor TrayIcon::panelTextColor()
{
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

void TrayIcon::refresh()
{
    const bool paused = m_services.preferences.isPaused();
    m_icon.setIcon(MenuBarGlyph::icon(paused, panelTextColor()));
    m_icon.setToolTip(accessibleLabel(paused));
    m_menu->setImageColor(m_menu->menu()->palette().color(QPalette::Text));
    qCInfo(lcTray) << "tray icon" << (paused ? "paused" : "running");
}

bool TrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}
