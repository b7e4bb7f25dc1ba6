#pragma once

#include "Tovrik/desktop/RunningApplications.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

// A running application the "Add App" menu offers.
struct RunningApp
{
    QString bundleID; // the identifier "Turn off in" stores
    QString name;
    QIcon icon;
};

// What the "Turn off in" section shows of an installed application.
struct AppInfo
{
    QString name;
    QIcon icon; // null: the placeholder symbol
};

// The rules of the "Turn off in" list, apart from the widgets.
namespace TurnOffInRules {

// The program's own identifier, never offered and never added.
QString ownIdentifier();

// Whether `a` sorts before `b` as a person sorts names: by the user's locale, with numbers by
// value ("App 2" before "App 10").
bool nameLess(const QString &a, const QString &b);

// The menu's running applications: one per identifier (the first window wins), none without an
// identifier, never the program itself, sorted by name (stable, so equal names keep the desktop's
// order).
QList<RunningApp> runningApps(const QList<RunningWindow> &windows, const QString &own,
                              const std::function<AppInfo(const QString &identifier)> &info);

// The list with `identifier` at the end; unchanged when it is there already.
QStringList added(QStringList list, const QString &identifier);
// The list without any copy of `identifier`, the others in their order.
QStringList removed(QStringList list, const QString &identifier);

// The name and icon of an installed application: its desktop entry's, else the identifier and no
// icon.
AppInfo appInfo(const QString &identifier);

} // namespace TurnOffInRules
