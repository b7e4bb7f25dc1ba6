/*
 * Offers one text to the clipboard in two plain-text formats and records each time it is fetched.
 * The text is handed out on demand by retrieveData, which writes the time and count into the
 * shared PasteReads, where other holders can see them.
 */
#include "Tovrik/desktop/PasteItem.h"

#include "Tovrik/desktop/Clipboard.h"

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

QVariant PasteItem::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    // Answered before the bookkeeping below, so a request for the marker alone does not count as a
    // read of the text.
    if (m_transient && mimeType == QLatin1String(Clipboard::transientType))
        return QByteArray(Clipboard::transientValue);
    if (mimeType != textType && mimeType != utf8TextType)
        return {};
    // Seconds since the origin, not an absolute time: a read at 12.5 with origin 12.0 stores 0.5.
    m_reads->lastReadAt = m_clock.continuous() - m_origin;
    ++m_reads->reads;
    if (type.id() == QMetaType::QByteArray)
        return m_text.toUtf8();
    return m_text;
}
