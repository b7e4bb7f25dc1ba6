/*
 * Offers one text under two plain text types and records when it is asked for. retrieveData()
 * counts the read and hands out the data in one step; a clipboard that serves the bytes itself
 * calls bytes() and noteRead() separately. The record is shared, so it can outlive the item.
 */
#include "Tovrik/textaccess/PasteItem.h"

#include "Tovrik/textaccess/Clipboard.h"

#include <QCoreApplication>
#include <QThread>

namespace {
const QString textType = QStringLiteral("text/plain");
const QString utf8TextType = QStringLiteral("text/plain;charset=utf-8");
} // namespace

PasteItem::PasteItem(QString text, const Clock &clock, double origin, bool transient,
                     std::shared_ptr<PasteReads> reads)
    : m_text(std::move(text)), m_clock(clock), m_origin(origin), m_transient(transient),
      m_reads(std::move(reads))
{
}

QStringList PasteItem::formats() const
{
    QStringList formats{textType, utf8TextType};
    if (m_transient)
        formats << QString::fromLatin1(Clipboard::transientType);
    return formats;
}

bool PasteItem::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QByteArray PasteItem::bytes(const QString &mimeType) const
{
    if (m_transient && mimeType == QLatin1String(Clipboard::transientType))
        return QByteArray(Clipboard::transientValue);
    if (mimeType == textType || mimeType == utf8TextType)
        return m_text.toUtf8();
    return {};
}

void PasteItem::noteRead(const QString &mimeType) const
{
    // The counters have no lock, so reads must be noted on the main thread.
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    // Asking for the transient marker does not show that the text was taken, so it is not counted.
    if (mimeType != textType && mimeType != utf8TextType)
        return;
    // With an origin of 12.0, a read at 12.3 is stored as 0.3.
    m_reads->lastReadAt = m_clock.continuous() - m_origin;
    ++m_reads->reads;
}

QVariant PasteItem::retrieveData(const QString &mimeType, QMetaType type) const
{
    noteRead(mimeType);
    if (mimeType == textType || mimeType == utf8TextType)
        return type.id() == QMetaType::QByteArray ? QVariant(m_text.toUtf8()) : QVariant(m_text);
    const QByteArray data = bytes(mimeType);
    return data.isEmpty() ? QVariant() : QVariant(data);
}
