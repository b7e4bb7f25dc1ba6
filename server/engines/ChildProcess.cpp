/*
 * Starts a program with its input and output on pipes and serves both from one poll loop, so that
 * neither side blocks the other when a pipe fills up. The loop ends at the end of the output, at
 * the deadline, when the output passes its bound or when the callback declines to go on. Then the
 * pipes are closed, the process group is killed if a failure was recorded, and the child is waited
 * for before a result goes back. Small owner objects close the descriptors on every return path,
 * and SIGPIPE stays blocked on the calling thread throughout.
 */
#include "server/engines/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sole owner of a descriptor. Copying is off because two owners would close the same number twice,
// and the second close could hit a file opened in between. -1 means none, so reset() may be called
// again without effect.
struct Fd
{
    int fd = -1;
    Fd() = default;
    explicit Fd(int fd) : fd(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole server; the
// signal is held back on this thread while the child runs, and any pending one is taken away.
class SigpipeGuard
{
public:
    SigpipeGuard()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    }
    ~SigpipeGuard()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec none{0, 0};
        // The zero timeout makes this a poll: it takes a pending SIGPIPE and stops when there is
        // none. It has to come before the old mask is restored, or the pending signal would be
        // delivered at that moment.
        while (sigtimedwait(&pipe, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

private:
    sigset_t previous;
};

} // namespace

namespace ChildProcess {

const char *describe(Failure failure)
{
    switch (failure) {
    case Failure::cannotStart:
        return "cannot start";
    case Failure::timedOut:
        return "timed out";
    case Failure::outputTooLarge:
        return "wrote too much";
    case Failure::cancelled:
        return "cancelled";
    }
    return "failed";
}

std::expected<Finished, Failure> run(const std::string &program, const std::vector<std::string> &arguments,
                                     const std::vector<std::string> &environment, std::string_view input,
                                     const Limits &limits,
                                     const std::function<bool(std::string_view)> &onOutput)
{
    SigpipeGuard sigpipe;
    int inPipe[2];
    int outPipe[2];
    // Close-on-exec keeps these ends out of programs that other threads start meanwhile; a stray
    // copy of a write end would hold back end of file. The copies made by dup2 lose the flag, so
    // the child keeps its standard input and output.
    if (pipe2(inPipe, O_CLOEXEC) != 0)
        return std::unexpected(Failure::cannotStart);
    Fd inRead(inPipe[0]), inWrite(inPipe[1]);
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return std::unexpected(Failure::cannotStart);
    Fd outRead(outPipe[0]), outWrite(outPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, STDOUT_FILENO);
    // Its complaints could quote the text; nobody reads them.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    // A child inherits the signal mask, so without this it would start with SIGPIPE blocked by the
    // guard above.
    posix_spawnattr_setsigmask(&attributes, &none);
    // Ignored signals stay ignored across exec; these three are put back to their default action.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 gives the child a group numbered by its own pid, which is what lets the kill by -pid
    // below reach its descendants in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char *> argv;
    // These pointers borrow from the caller's strings, which must stay unchanged until the spawn;
    // both arrays end with a null pointer.
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    // The error comes back as the return value, not through errno, and the program is not searched
    // for in PATH.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return std::unexpected(Failure::cannotStart);
    // The parent must drop the child's ends: while it held the write end of the output pipe,
    // reading would never reach end of file.
    inRead.reset();
    outWrite.reset();
    // POLLOUT promises room for some bytes, not for the whole input; a blocking write could stall
    // the reading and the deadline check.
    fcntl(inWrite.fd, F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    Finished finished;
    std::optional<Failure> failure;
    size_t written = 0;
    // With nothing to write, closing at once lets the child see end of file on its input.
    if (input.empty())
        inWrite.reset();
    while (outRead.fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is cut to whole milliseconds, so less than 1 ms counts as timed out.
        if (left.count() <= 0) {
            failure = Failure::timedOut;
            break;
        }
        pollfd fds[2] = {{outRead.fd, POLLIN, 0}, {inWrite.fd, POLLOUT, 0}};
        const int ready = poll(fds, inWrite.fd >= 0 ? 2 : 1, int(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (inWrite.fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(inWrite.fd, input.data() + written, input.size() - written);
            if (n > 0)
                written += size_t(n);
            // A full pipe or an interrupted call is tried again on the next round. Closing after
            // the last byte tells the child its input is complete.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                inWrite.reset(); // all given, or the child stopped reading
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[16384];
            const ssize_t n = ::read(outRead.fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // Zero means that every holder of the write end has closed it, including processes the
            // child started, not just the child itself.
            if (n <= 0) {
                outRead.reset();
                break;
            }
            // Tested before appending, so exactly the limit passes and the chunk that would exceed
            // it is neither kept nor reported.
            if (finished.output.size() + size_t(n) > limits.outputBytes) {
                failure = Failure::outputTooLarge;
                break;
            }
            finished.output.append(buffer, size_t(n));
            // The view points into the local buffer and holds only during the call; a callback
            // that needs the text later must copy it.
            if (onOutput && !onOutput(std::string_view(buffer, size_t(n)))) {
                failure = Failure::cancelled;
                break;
            }
        }
    }
    inWrite.reset();
    outRead.reset();
    // Has to come before the wait: until the child is reaped its pid cannot be given to another
    // process, so the signal cannot reach a stranger.
    if (failure)
        ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (failure)
        return std::unexpected(*failure);
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

} // namespace ChildProcess
