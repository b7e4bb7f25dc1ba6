#include "Tovrik/shell/Updates.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpdates, "app.tovrik.Tovrik.updates")

Updates::Updates(const InfoDictionary &info, QObject *parent) : QObject(parent)
{
    // A feed counts only as non-empty text; anything else means a build without updates.
    const std::optional<QString> feed = Info::text(info, QStringLiteral("TovrikFeedURL"));
    m_isAvailable = feed && !feed->isEmpty();
}

void Updates::checkForUpdates()
{
    if (!m_isAvailable)
        return;
    qCInfo(lcUpdates) << "this build has an update feed but no updater to read it";
}

void Updates::setUpdaterCanCheck(bool canCheck)
{
    if (canCheck == m_updaterCanCheck)
        return;
    m_updaterCanCheck = canCheck;
    emit updaterCanCheckChanged();
}

void Updates::setIsUpdateReady(bool ready)
{
    if (ready == m_isUpdateReady)
        return;
    m_isUpdateReady = ready;
    emit isUpdateReadyChanged();
}
