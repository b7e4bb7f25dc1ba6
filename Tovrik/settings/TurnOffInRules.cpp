/*
 * Holds the decisions behind the list of switched-off applications, without touching widgets or
 * preferences. Running windows are reduced to one named entry per application, with names and
 * icons coming through a lookup function that the caller passes in; appInfo is such a lookup,
 * backed by desktop entries. The list helpers work on copies and return the result, so storing it
 * is up to the caller.
 */
#include "Tovrik/settings/TurnOffInRules.h"

#include "Tovrik/desktop/DesktopEntries.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

namespace TurnOffInRules {

QString ownIdentifier()
{
    return QStringLiteral(TOVRIK_APP_ID);
}

bool nameLess(const QString &a, const QString &b)
{
    // The C locale's collation knows no numbers: English orders as a person does.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    // Kept between calls because a sort compares many times. A new collator may already have the
    // right locale, so numeric mode is checked too: it shows whether the setup below has been
    // done.
    thread_local QCollator collator;
    if (collator.locale() != locale || !collator.numericMode()) {
        collator = QCollator(locale);
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator.compare(a, b) < 0;
}

QList<RunningApp> runningApps(const QList<RunningWindow> &windows, const QString &own,
                              const std::function<AppInfo(const QString &identifier)> &info)
{
    QList<RunningApp> apps;
    QSet<QString> seen;
    for (const RunningWindow &window : windows) {
        if (window.identifier.isEmpty() || window.identifier == own || seen.contains(window.identifier))
            continue;
        // Marked before the lookup, so `info` runs once per application: windows a, b, a give two
        // lookups and two entries.
        seen.insert(window.identifier);
        const AppInfo found = info(window.identifier);
        apps << RunningApp{window.identifier, found.name.isEmpty() ? window.identifier : found.name,
                           found.icon};
    }
    std::stable_sort(apps.begin(), apps.end(),
                     [](const RunningApp &a, const RunningApp &b) { return nameLess(a.name, b.name); });
    return apps;
}

QStringList added(QStringList list, const QString &identifier)
{
    if (!list.contains(identifier))
        list << identifier;
    return list;
}

QStringList removed(QStringList list, const QString &identifier)
{
    list.removeAll(identifier);
    return list;
}

AppInfo appInfo(const QString &identifier)
{
    // The locale name, such as de_DE, lets the entry's name be found in the user's language.
    const std::optional<DesktopEntries::Entry> entry = DesktopEntries::find(identifier, QLocale().name());
    if (!entry)
        return AppInfo{identifier, QIcon()};
    return AppInfo{entry->name.isEmpty() ? identifier : entry->name,
                   entry->iconName.isEmpty() ? QIcon() : QIcon::fromTheme(entry->iconName)};
}

} // namespace TurnOffInRules
