#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Runs a program with a fixed argument list (never through a shell), feeds it `input` on its
// standard input and reads its standard output, within a time limit and an output bound. The
// program runs in a process group of its own, so that a pipeline it starts ends with it.
namespace ChildProcess {

struct Limits
{
    std::chrono::milliseconds time{20'000};
    size_t outputBytes = 1 << 20;
};

struct Finished
{
    int exitCode = -1; // -1 when it ended by a signal
    std::string output;
};

enum class Failure { cannotStart, timedOut, outputTooLarge, cancelled };

const char *describe(Failure failure);

// `program` is an absolute path; `environment` holds "NAME=value" entries and is all the child
// sees. `onOutput` gets each chunk of output as it comes and may stop the run by answering false.
std::expected<Finished, Failure> run(const std::string &program, const std::vector<std::string> &arguments,
                                     const std::vector<std::string> &environment, std::string_view input,
                                     const Limits &limits,
                                     const std::function<bool(std::string_view chunk)> &onOutput = {});

} // namespace ChildProcess
