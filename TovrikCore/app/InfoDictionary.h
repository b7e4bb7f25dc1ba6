#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The build's settings, keyed as the described Info dictionary ("TovrikServerURL", ...).
using InfoDictionary = QVariantMap;

namespace Info {

// The dictionary in force: the file named by TOVRIK_INFO when set (development and tests),
// else the one compiled into the program. A file that cannot be read or parsed gives an empty
// dictionary, which means "no server, no token, no feed, no DSN".
InfoDictionary load();

// Parses one JSON object; anything else gives an empty dictionary.
InfoDictionary fromJson(const QByteArray &json);

// A value counts only when it is text; an empty text counts as present here, callers decide.
std::optional<QString> text(const InfoDictionary &info, const QString &key);

} // namespace Info
