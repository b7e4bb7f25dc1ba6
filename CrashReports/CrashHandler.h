#pragma once

#include <QByteArray>
#include <QString>

// Captures fatal signals and std::terminate. Everything the handler needs is prepared when it is
// installed; the handler itself only uses async-signal-safe calls to write one small record
// (signal, faulting address, return addresses, thread, the loaded modules) to a 0600 file in
// `directory`, which the next launch turns into an event.
namespace CrashHandler {

// `header` is written at the top of every record ("key value" lines). Installs once; later calls
// do nothing and return false.
bool install(const QString &directory, const QByteArray &header);

bool isInstalled();

// The loaded modules as record lines: "module <base> <size> <build id or -> <path>".
QByteArray moduleLines();

inline constexpr const char *recordSuffix = ".crash";

} // namespace CrashHandler
