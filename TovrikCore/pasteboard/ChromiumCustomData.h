#pragma once

#include <QByteArrayView>
#include <QMap>
#include <QString>

// Reads the custom-data blob that Chromium-based programs put on the clipboard: a pickled map of
// strings, in which code editors such as VS Code hide their editor data. The blob comes from any
// program on the desktop, so the reader trusts none of its sizes.
namespace ChromiumCustomData {

// The clipboard type Chromium uses for it on Linux.
inline constexpr QLatin1StringView pasteboardType{"chromium/x-web-custom-data"};

// The map of key to value; empty whenever the blob is malformed in any way.
QMap<QString, QString> parse(QByteArrayView blob);

} // namespace ChromiumCustomData
