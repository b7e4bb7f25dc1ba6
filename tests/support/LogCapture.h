/*
 * Swaps in a process-wide Qt message handler for the object's lifetime and gathers messages in one
 * static list, guarded by a static mutex.
 */
#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

// Collects what the program's log categories say while it lives, each line as
// "<critical|other> <category> <text>", from any thread.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker locker(&mutex());
        // The list outlives each object, so lines from an earlier capture must be dropped here.
        captured().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("app.tovrik.*=true"));
        // Qt takes a plain function pointer, so this lambda can capture nothing; hence the list
        // and mutex are static, not members.
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                QMutexLocker locker(&mutex());
                captured() << QStringLiteral("%1 %2 %3")
                                  .arg(type == QtCriticalMsg ? QStringLiteral("critical")
                                                             : QStringLiteral("other"),
                                       QLatin1String(context.category), text);
            });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        // The copy is made under the lock, so callers can walk it while other threads append.
        QMutexLocker locker(&mutex());
        return captured();
    }
    QString joined() const { return lines().join('\n'); }

private:
    static QStringList &captured()
    {
        static QStringList lines;
        return lines;
    }
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }

    QtMessageHandler m_previous;
};
