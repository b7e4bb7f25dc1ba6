#pragma once

#include <cstddef>
#include <functional>

// The threads engine runs go on. A run that waits on a model holds its thread for seconds, so
// there is one thread per run under way; but starting and ending a thread per request maps and
// unmaps its stack each time, and under a burst of a thousand requests that work, serialised in
// the kernel, delays every thread of the server. So a finished run's thread waits a while for the
// next one instead of ending, and a number of threads sized for the streams a server expects to
// hold at once is started ahead and kept.
namespace EngineThreads {

// Runs `task` on an idle engine thread, or on a new one when none is idle.
void run(std::function<void()> task);

// Starts `count` threads in the background and keeps them, idle or not.
void keepReady(std::size_t count);

} // namespace EngineThreads
