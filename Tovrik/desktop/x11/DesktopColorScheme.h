#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

class QDBusVariant;
class QSocketNotifier;
class X11Connection;

// Whether the desktop asks for dark windows, followed while the program runs: the XDG desktop
// portal's appearance setting (color-scheme: 1 prefers dark) where a portal answers, else the
// XSETTINGS theme name (a name ending in "-dark", as Adwaita-dark). Main thread only.
class DesktopColorScheme : public QObject
{
    Q_OBJECT
public:
    explicit DesktopColorScheme(QObject *parent = nullptr);
    ~DesktopColorScheme() override;

    bool isDark() const { return m_dark; }

    // The portal's color-scheme value: 1 prefers dark, 2 prefers light, 0 has no preference.
    static bool darkFromPortal(uint value) { return value == 1; }
    static bool darkFromThemeName(const QString &name);
    // The Net/ThemeName string of an _XSETTINGS_SETTINGS property; none when absent or unreadable.
    static std::optional<QString> themeName(const QByteArray &settings);

signals:
    void isDarkChanged(bool dark);

private slots:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool followPortal();
    void followXSettings();
    void readXSettings();
    void readXEvents();
    void set(bool dark);

    std::unique_ptr<X11Connection> m_x;
    QSocketNotifier *m_notifier = nullptr;
    unsigned long m_owner = 0; // the XSETTINGS manager's window
    bool m_dark = false;
};
