#pragma once

#include <QByteArray>
#include <QStringList>

// The "Accept-Language" value for a list of language tags in the user's order: the first tag as
// it is, the next ones weighted 0.9 down to 0.2, at most nine, joined with ", ". No tags counts
// as "en". The tags are neither checked nor normalised.
QByteArray acceptLanguageHeader(const QStringList &languages);
