#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

// The user's stored settings: one JSON object in one file, kept in memory and written back whole
// and atomically on every change. JSON keeps apart what the settings must keep apart: a key that
// is absent, an empty list, and a list.
//
// A file that cannot be read or parsed is never overwritten: it is moved aside (the log says
// where) and the store starts empty, so the user's file survives for inspection or repair.
class UserDefaults
{
public:
    // Loads `filePath`; a missing file is an empty store and is not created until the first write.
    explicit UserDefaults(QString filePath);
    // A store holding `values` (as decode() gives them), written to `filePath` at the first change.
    UserDefaults(QString filePath, QJsonObject values);

    // The values in a preferences file's bytes; why they cannot be read when they are not one
    // JSON object.
    static std::expected<QJsonObject, QString> decode(const QByteArray &bytes);

    // $XDG_CONFIG_HOME/app.tovrik.Tovrik/preferences.json (~/.config when the variable is unset).
    static QString standardFilePath();

    const QString &filePath() const { return m_filePath; }
    // Where a file that could not be read was moved to; empty when nothing was moved.
    const QString &setAsidePath() const { return m_setAsidePath; }

    // A text value (a number reads as its decimal form); none for anything else or nothing.
    std::optional<QString> stringForKey(const QString &key) const;
    // A list made only of texts; none for anything else or nothing.
    std::optional<QStringList> stringArrayForKey(const QString &key) const;
    // true, a non-zero number, or the texts "YES"/"true"/a non-zero integer; false otherwise.
    bool boolForKey(const QString &key) const;

    // Each stores the value and writes the file before returning; false when the file could not be
    // written (the value is kept in memory all the same and the failure is logged).
    bool setString(const QString &key, const QString &value);
    bool setStringArray(const QString &key, const QStringList &value);
    bool setBool(const QString &key, bool value);

private:
    void load();
    bool set(const QString &key, const QJsonValue &value);
    bool write();

    QString m_filePath;
    QString m_setAsidePath;
    QJsonObject m_values;
    // False when a damaged file could not be moved aside: writing would destroy it.
    bool m_writable = true;
};
