#pragma once

#include <QColor>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class TrayMenu;
struct AppServices;

// The program's one item in the panel: the glyph (with its slash while paused) and the menu.
// Works with StatusNotifierItem hosts, where Qt exports the menu over D-Bus, and with XEmbed
// trays. The glyph follows the panel's text colour and is drawn again when the palette changes.
// Main thread only.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    TrayIcon(AppServices &services, std::function<void()> quit, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon in the panel. False, with a log line, when the desktop has no tray: then a
    // second start of the program opens the settings window instead.
    bool show();

    TrayMenu &menu() const { return *m_menu; }
    QSystemTrayIcon &systemTrayIcon() { return m_icon; }

    // What assistive technologies and the panel's tooltip say of the icon.
    static QString accessibleLabel(bool paused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    static QColor panelTextColor();

    AppServices &m_services;
    std::unique_ptr<TrayMenu> m_menu;
    QSystemTrayIcon m_icon;
};
