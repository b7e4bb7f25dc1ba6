#pragma once

#include "TovrikCore/app/InfoDictionary.h"

#include <QString>

#include <optional>

// The application's name and version as the user sees them (menu title, settings window).
struct AppVersion
{
    QString name;    // never empty
    QString display; // never empty

    AppVersion(const std::optional<QString> &name, const std::optional<QString> &version);
    explicit AppVersion(const InfoDictionary &infoDictionary);

    // "Tovrik 1.2.3": the menu's title line.
    QString fullName() const { return name + QLatin1Char(' ') + display; }

    // The program's one copy, made on first use from the Info dictionary in force.
    static const AppVersion &current();

    friend bool operator==(const AppVersion &, const AppVersion &) = default;
};
