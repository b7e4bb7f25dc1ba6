#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>

class QSocketNotifier;
class X11Connection;

// The settings an XSETTINGS manager (gsd-xsettings, xfsettingsd, xsettingsd) publishes for the
// session's programs: theme and icon theme names, animations, fonts. Main thread only.
namespace XSettings {

// Integers as int, strings as QString, colours as QColor, by setting name.
using Values = QHash<QByteArray, QVariant>;

// The settings of an _XSETTINGS_SETTINGS property; none when it is cut short or unreadable.
std::optional<Values> parse(const QByteArray &property);

} // namespace XSettings

// Follows the screen's XSETTINGS manager: the owner of the _XSETTINGS_S<screen> selection. A
// session that restarts its settings daemon hands the selection to a new window, so the owner is
// watched through XFixes and the settings are read again from whoever owns it now.
class XSettingsClient : public QObject
{
    Q_OBJECT
public:
    explicit XSettingsClient(QObject *parent = nullptr);
    ~XSettingsClient() override;

    // The last settings a manager published; they stay while no manager runs, since a daemon
    // that restarts comes back with the same ones.
    const XSettings::Values &values() const { return m_values; }
    bool hasManager() const { return m_owner != 0; }

signals:
    void changed();
    void managerChanged();

private:
    void findOwner();
    void read();
    void readEvents();

    std::unique_ptr<X11Connection> m_x;
    QSocketNotifier *m_notifier = nullptr;
    unsigned long m_selection = 0;
    unsigned long m_property = 0;
    unsigned long m_owner = 0;
    int m_fixesEvent = 0;
    XSettings::Values m_values;
};
