#include "TovrikCore/prefs/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPreferences, "app.tovrik.Tovrik.preferences")

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath))
{
    load();
}

UserDefaults::UserDefaults(QString filePath, QJsonObject values)
    : m_filePath(std::move(filePath)), m_values(std::move(values))
{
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

void UserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        std::expected<QJsonObject, QString> values = decode(file.readAll());
        file.close();
        if (values)
            m_values = std::move(*values);
        else
            problem = values.error();
    }
    if (problem.isEmpty())
        return;

    // Keep the user's file: move it aside under a name no earlier damaged file has taken.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_filePath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (QFile::rename(m_filePath, aside)) {
        m_setAsidePath = aside;
        qCWarning(lcPreferences).nospace()
            << "preferences file " << m_filePath << " could not be read (" << problem << "); moved it to "
            << aside << " and started from the defaults";
    } else {
        m_writable = false;
        qCWarning(lcPreferences).nospace()
            << "preferences file " << m_filePath << " could not be read (" << problem
            << ") nor moved aside; using the defaults and leaving the file alone, "
               "so changes will not be saved";
    }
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
    return write();
}

bool UserDefaults::write()
{
    if (!m_writable)
        return false;
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcPreferences) << "could not make the folder" << info.absolutePath()
                                 << "for the preferences";
        return false;
    }
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcPreferences) << "could not write the preferences:" << file.errorString();
        return false;
    }
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(lcPreferences) << "could not write the preferences:" << file.errorString();
        return false;
    }
    return true;
}
