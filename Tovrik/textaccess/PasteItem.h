#pragma once

#include "TovrikCore/runtime/Clock.h"

#include <QMimeData>

#include <memory>
#include <optional>

// When the target application last read a pasted item: seconds after the paste began.
struct PasteReads
{
    std::optional<double> lastReadAt;
    int reads = 0;
};

// A clipboard item whose text is produced only when another program asks for it, so the
// program learns whether and when the target read the paste. Any reader counts; a later read
// moves the time.
class PasteItem : public QMimeData
{
public:
    PasteItem(QString text, const Clock &clock, double origin, bool transient,
              std::shared_ptr<PasteReads> reads);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    // What a reader gets for `mimeType`, without counting a read: for a clipboard that hands the
    // bytes out itself.
    QByteArray bytes(const QString &mimeType) const;
    // Counts a read of `mimeType` by another program, now.
    void noteRead(const QString &mimeType) const;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QString m_text;
    const Clock &m_clock;
    double m_origin;
    bool m_transient;
    std::shared_ptr<PasteReads> m_reads;
};
