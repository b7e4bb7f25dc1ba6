#pragma once

#include <QString>

#include <optional>

// Where a self-updating installation lives: one self-contained folder per version under
// `<root>/versions/`, named by its build number, and a `current` link naming the one in use.
//
//   ~/.local/share/app.tovrik.Tovrik/versions/1/bin/tovrik
//   ~/.local/share/app.tovrik.Tovrik/versions/2/bin/tovrik
//   ~/.local/share/app.tovrik.Tovrik/versions/current -> 2
class VersionLayout
{
public:
    explicit VersionLayout(QString root) : m_root(std::move(root)) {}
    // $XDG_DATA_HOME/app.tovrik.Tovrik (~/.local/share when the variable is unset).
    static VersionLayout forUser();
    // $XDG_CACHE_HOME/app.tovrik.Tovrik, where downloads wait.
    static QString cacheFolder();

    QString versionsFolder() const { return m_root + QStringLiteral("/versions"); }
    QString currentLink() const { return versionsFolder() + QStringLiteral("/current"); }
    QString versionFolder(const QString &name) const { return versionsFolder() + u'/' + name; }

    // The version folder's name when `executable` (a resolved path) lies inside one, with the path
    // of the executable inside it; none for a program that runs from anywhere else (a package, a
    // build folder), which then leaves updates to whoever installed it.
    struct Running
    {
        QString version;
        QString relativeExecutable; // e.g. "bin/tovrik"
    };
    std::optional<Running> running(const QString &executable) const;

    // The version `current` names, if it names one.
    std::optional<QString> current() const;

    // Points `current` at `version` in one rename, so a start at any moment finds either the old
    // or the new version, never none. False with the reason in `error`.
    bool switchCurrent(const QString &version, QString *error) const;

    // Removes every version folder but `keep` and `previous` (the one kept for a rollback), and
    // any half-unpacked staging folder.
    void prune(const QString &keep, const QString &previous) const;
    // Removes the half-unpacked staging folders only.
    void removeStaging() const;

private:
    QString m_root;
};
