#pragma once

#include <QtGlobal>

// What the process table says of another program's process.
namespace ProcessState {

// Whether the process is gone: no such process, or one that has exited and waits to be reaped.
// False for a process id of 0 or less (a window that never said whose it is: nothing to tell).
bool hasEnded(qint32 pid);

} // namespace ProcessState
