/*
 * Builds one header value from an ordered tag list; capping it at nine keeps the weight digit, 10
 * - i, from 9 to 2.
 */
#include "TovrikCore/net/AcceptLanguage.h"

QByteArray acceptLanguageHeader(const QStringList &languages)
{
    const QStringList tags = languages.isEmpty() ? QStringList{QStringLiteral("en")} : languages.mid(0, 9);
    QStringList entries;
    for (qsizetype i = 0; i < tags.size(); ++i)
        entries.append(i == 0 ? tags[i] : tags[i] + QStringLiteral(";q=0.") + QString::number(10 - i));
    return entries.join(QStringLiteral(", ")).toUtf8();
}
