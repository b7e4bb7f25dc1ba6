#include "TovrikCore/prefs/UserDefaults.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPreferences, "app.tovrik.Tovrik.preferences")

namespace {

// An editor or a sync tool may change the file in several steps (move the old one away, write,
// rename); the file is read once the steps have settled, so a passing state is rarely taken in.
constexpr int settleMs = 100;
// Another copy of the program holds the folder's lock only while it reads and writes the file:
// a few milliseconds, though a write's sync can take seconds on a machine busy with its disk, and
// a write that gives up early may drop the other program's newest key. Past this, the write goes
// ahead unlocked rather than hang the program.
constexpr int lockWaitMs = 10000;
constexpr int lockRetryMs = 5;

// Holds the preferences folder's advisory lock, so two programs that read, merge and write the
// file at the same moment take turns and neither writes over keys it has not seen. The folder
// is locked rather than a lock file, which would need room on a disk that may be full.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        const QDeadlineTimer deadline(lockWaitMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                qCWarning(lcPreferences)
                    << "could not lock" << folder << "for the preferences; writing anyway";
                break;
            }
            QThread::msleep(lockRetryMs);
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
    load();
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &UserDefaults::reload);
    watch();
}

UserDefaults::UserDefaults(QString filePath, QJsonObject values, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_values(std::move(values))
{
    // None of them is on disk yet.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        m_unwritten.insert(it.key());
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &UserDefaults::reload);
}

std::expected<QJsonObject, QString> UserDefaults::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(error.errorString());
    if (!document.isObject())
        return std::unexpected(QStringLiteral("not a JSON object"));
    return document.object();
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/app.tovrik.Tovrik/preferences.json");
}

UserDefaults::DiskRead UserDefaults::readDisk() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return {DiskState::missing, {}, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {DiskState::damaged, {}, file.errorString()};
    std::expected<QJsonObject, QString> values = decode(file.readAll());
    if (!values)
        return {DiskState::damaged, {}, values.error()};
    return {DiskState::read, std::move(*values), {}};
}

void UserDefaults::load()
{
    const DiskRead disk = readDisk();
    if (disk.state != DiskState::damaged) {
        m_values = disk.values;
        m_disk = disk.values;
        return;
    }
    if (!moveAside(disk.problem))
        m_writeFailure = QStringLiteral("the file could not be read nor moved aside");
}

bool UserDefaults::moveAside(const QString &problem)
{
    // Keep the user's file: move it aside under a name no earlier damaged file has taken.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_filePath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(m_filePath, aside)) {
        qCWarning(lcPreferences).nospace()
            << "preferences file " << m_filePath << " could not be read (" << problem
            << ") nor moved aside; leaving the file alone, so changes will not be saved";
        return false;
    }
    m_setAsidePath = aside;
    qCWarning(lcPreferences).nospace()
        << "preferences file " << m_filePath << " could not be read (" << problem << "); moved it to "
        << aside << (m_values.isEmpty() ? " and started from the defaults" : " and kept the settings in use");
    // The file is gone: everything the program holds is now its own, not yet written.
    m_disk = QJsonObject();
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        m_unwritten.insert(it.key());
    return true;
}

void UserDefaults::reload()
{
    // Re-armed before reading, so a change made while the file is read is not missed.
    watch();
    const DiskRead disk = readDisk();
    if (disk.state == DiskState::damaged) {
        // Perhaps half-way through someone's edit: the settings in use stay, and the next write
        // moves the file aside rather than over it.
        qCWarning(lcPreferences).nospace()
            << "preferences file " << m_filePath << " changed but could not be read (" << disk.problem
            << "); keeping the settings in use";
        return;
    }
    const QStringList keys = absorb(disk.values, false);
    if (!keys.isEmpty())
        emit changedOnDisk(keys);
}

QStringList UserDefaults::absorb(const QJsonObject &disk, bool oursWin)
{
    QStringList allKeys = disk.keys() + m_disk.keys();
    allKeys.sort();
    allKeys.erase(std::unique(allKeys.begin(), allKeys.end()), allKeys.end());
    QStringList taken;
    for (const QString &key : allKeys) {
        if (disk.value(key) == m_disk.value(key))
            continue;
        if (m_unwritten.contains(key)) {
            if (oursWin)
                continue;
            // Their write is newer than the change of ours that never reached the disk.
            m_unwritten.remove(key);
        }
        if (disk.contains(key))
            m_values.insert(key, disk.value(key));
        else
            m_values.remove(key);
        taken.append(key);
    }
    m_disk = disk;
    return taken;
}

void UserDefaults::announceLater(const QStringList &keys)
{
    // Not from inside a setter: an observer that sets a value in turn would write while this
    // write is still under way.
    if (!keys.isEmpty())
        QTimer::singleShot(0, this, [this, keys] { emit changedOnDisk(keys); });
}

void UserDefaults::watch()
{
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, &m_settle,
                qOverload<>(&QTimer::start));
    }
    const QFileInfo file(m_filePath);
    const QString folder = file.absolutePath();
    QStringList wanted;
    if (QFileInfo(folder).isDir()) {
        wanted.append(folder);
    } else {
        // The folder may be made by someone else first: watch where it would appear.
        const QString parent = QFileInfo(folder).absolutePath();
        if (QFileInfo(parent).isDir())
            wanted.append(parent);
    }
    for (const QString &path : m_watcher->directories()) {
        if (!wanted.contains(path))
            m_watcher->removePath(path);
    }
    for (const QString &path : wanted) {
        if (!m_watcher->directories().contains(path))
            m_watcher->addPath(path);
    }
    // An atomic rename puts a new file under the name, and a watch follows the old one: the file
    // is watched afresh every time.
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (file.exists())
        m_watcher->addPath(m_filePath);
}

std::optional<QString> UserDefaults::stringForKey(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArrayForKey(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue entry : value.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        list.append(entry.toString());
    }
    return list;
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool isNumber = false;
        const qlonglong number = text.toLongLong(&isNumber);
        return isNumber && number != 0;
    }
    return false;
}

bool UserDefaults::setString(const QString &key, const QString &value)
{
    return set(key, value);
}

bool UserDefaults::setStringArray(const QString &key, const QStringList &value)
{
    return set(key, QJsonArray::fromStringList(value));
}

bool UserDefaults::setBool(const QString &key, bool value)
{
    return set(key, value);
}

bool UserDefaults::set(const QString &key, const QJsonValue &value)
{
    m_values.insert(key, value);
    m_unwritten.insert(key);
    return write();
}

bool UserDefaults::write()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder %1 could not be made").arg(folder));
    {
        const FolderLock lock(folder);
        const DiskRead disk = readDisk();
        if (disk.state == DiskState::damaged) {
            // Someone left a file that cannot be read: kept aside, never written over.
            if (!moveAside(disk.problem))
                return fail(QStringLiteral("the file could not be read nor moved aside"));
        } else {
            announceLater(absorb(disk.values, true));
        }

        QSaveFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
        // Every byte must have gone out before the new file may take the old one's place: a full
        // disk otherwise leaves an empty file where the user's settings were.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
        if (!file.commit())
            return fail(file.errorString());
        m_disk = m_values;
        m_unwritten.clear();
    }
    watch();
    if (!m_writeFailure.isEmpty()) {
        qCInfo(lcPreferences) << "the preferences are written again to" << m_filePath;
        m_writeFailure.clear();
        emit writeFailureChanged();
    }
    return true;
}

bool UserDefaults::fail(const QString &reason)
{
    const QString why = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    qCWarning(lcPreferences).nospace().noquote()
        << "could not write the preferences to " << m_filePath << " (" << why
        << "); the file is left as it was, and the change is kept in memory "
           "and written with the next one";
    if (why != m_writeFailure) {
        m_writeFailure = why;
        emit writeFailureChanged();
    }
    return false;
}
