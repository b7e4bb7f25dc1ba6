#pragma once

#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <expected>
#include <memory>
#include <optional>

// The user's stored settings: one JSON object in one file, kept in memory and written atomically
// on every change. JSON keeps apart what the settings must keep apart: a key that is absent, an
// empty list, and a list.
//
// The file is shared with whoever else edits it while the program runs (the user by hand, a second
// copy of the program on another display, a settings-sync tool). It is watched, and a change on
// disk is taken in and announced through `changedOnDisk`; a write takes what is on disk at that
// moment and puts only the keys this program changed on top, so nobody's keys are undone.
//
// A file that cannot be read or parsed is never overwritten: it is moved aside (the log says
// where) and the store goes on without it, so the user's file survives for inspection or repair.
// A write that does not reach the disk whole (a full disk) leaves the old file as it was; the
// value stays in memory and is written again with the next change. Main thread only.
class UserDefaults final : public QObject
{
    Q_OBJECT

public:
    // Loads `filePath`; a missing file is an empty store and is not created until the first write.
    explicit UserDefaults(QString filePath, QObject *parent = nullptr);
    // A store holding `values` (as decode() gives them), written to `filePath` at the first change
    // and watched from then on.
    UserDefaults(QString filePath, QJsonObject values, QObject *parent = nullptr);

    // The values in a preferences file's bytes; why they cannot be read when they are not one
    // JSON object.
    static std::expected<QJsonObject, QString> decode(const QByteArray &bytes);

    // $XDG_CONFIG_HOME/app.tovrik.Tovrik/preferences.json (~/.config when the variable is unset).
    static QString standardFilePath();

    const QString &filePath() const { return m_filePath; }
    // Where a file that could not be read was last moved to; empty when nothing was moved.
    const QString &setAsidePath() const { return m_setAsidePath; }
    // Why the last write did not reach the disk; empty while writes succeed.
    const QString &writeFailure() const { return m_writeFailure; }

    // A text value (a number reads as its decimal form); none for anything else or nothing.
    std::optional<QString> stringForKey(const QString &key) const;
    // A list made only of texts; none for anything else or nothing.
    std::optional<QStringList> stringArrayForKey(const QString &key) const;
    // true, a non-zero number, or the texts "YES"/"true"/a non-zero integer; false otherwise.
    bool boolForKey(const QString &key) const;

    // Each stores the value and writes the file before returning; false when the file could not be
    // written (the value is kept in memory all the same, the failure is logged and held in
    // writeFailure()).
    bool setString(const QString &key, const QString &value);
    bool setStringArray(const QString &key, const QStringList &value);
    bool setBool(const QString &key, bool value);

signals:
    // Someone else changed these keys on disk; the getters already give the new values. Never
    // sent for the program's own writes.
    void changedOnDisk(const QStringList &keys);
    void writeFailureChanged();

private:
    enum class DiskState { read, missing, damaged };
    struct DiskRead
    {
        DiskState state;
        QJsonObject values;
        QString problem;
    };

    void load();
    // Reads the file again after the watcher saw it change; what changed on disk is taken in.
    void reload();
    DiskRead readDisk() const;
    bool moveAside(const QString &problem);
    // Takes in the keys that changed on disk since the program last read or wrote it; the keys
    // this program changed and has not written yet win when `oursWin`. Returns the keys taken.
    QStringList absorb(const QJsonObject &disk, bool oursWin);
    void announceLater(const QStringList &keys);
    bool set(const QString &key, const QJsonValue &value);
    bool write();
    bool fail(const QString &reason);
    void watch();

    QString m_filePath;
    QString m_setAsidePath;
    QString m_writeFailure;
    // What the program believes the user's settings are: the file as last seen, with this
    // program's unwritten changes on top.
    QJsonObject m_values;
    // The file as the program last read or wrote it, to tell others' changes from its own.
    QJsonObject m_disk;
    // Keys set here and not yet on disk (their write failed, or is under way).
    QSet<QString> m_unwritten;
    // Made on first use, so a store that is only read needs no watch.
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QTimer m_settle;
};
