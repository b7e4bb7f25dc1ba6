#pragma once

#include "Tovrik/desktop/Appearance.h"
#include "Tovrik/desktop/x11/XSettings.h"

#include <QObject>

#include <optional>

class QDBusVariant;

// Follows the desktop's own display settings while the program runs and hands them to
// Appearance::current(): the XDG desktop portal's settings where a portal answers (its appearance
// group's color-scheme, contrast and reduced-motion, and GNOME's enable-animations), and the
// XSETTINGS manager's (a theme name ending in "-dark", a HighContrast theme, Gtk/EnableAnimations)
// for whatever the portal leaves open or does not ask for. The icon theme the manager names becomes Qt's, so icons of
// other programs are looked up where the session keeps them. Main thread only.
class DesktopAppearance : public QObject
{
    Q_OBJECT
public:
    // What the portal said, key by key; a key it does not have stays empty.
    struct Portal
    {
        std::optional<uint> colorScheme;   // 1 prefers dark, 2 prefers light, 0 no preference
        std::optional<uint> contrast;      // 1 prefers high contrast, 0 no preference
        std::optional<uint> reducedMotion; // 1 prefers reduced motion, 0 no preference
        std::optional<bool> enableAnimations;
    };

    explicit DesktopAppearance(QObject *parent = nullptr);
    ~DesktopAppearance() override;

    // The settings in force: the portal's colour scheme where it states a preference, else the
    // XSETTINGS theme's; increased contrast and reduced motion where either asks for them.
    static Appearance::Desktop merged(const Portal &portal, const XSettings::Values &xsettings);
    static bool darkFromThemeName(const QString &name);
    static bool highContrastFromThemeName(const QString &name);

private slots:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool followPortal();
    void publish();
    void applyIconTheme();

    std::optional<Portal> m_portal;
    XSettingsClient *m_xsettings = nullptr;
};
