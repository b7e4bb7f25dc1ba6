#pragma once

#include <cstddef>

// Raises the process's limit of open files as far as its hard limit allows, and returns how many
// client connections that affords: each takes one descriptor, and one more while an upstream
// answers it, beside a reserve for the server's own files and child processes.
std::size_t raiseDescriptorLimit();
