/*
 * Catches fatal signals and std::terminate, and writes a text record of the crash that the next
 * launch can read. install() gathers beforehand what would need allocation, namely the folder, the
 * header and the module list, and then registers the handlers. A signal leads to onSignal(), which
 * has writeRecord() put the record into a temporary file and rename it, and then lets the signal's
 * default action end the process. onTerminate() notes the exception type and aborts, so the same
 * path records it as SIGABRT. Code reached from the signal handler works on fixed buffers and on
 * data prepared earlier.
 */
#include "CrashReports/CrashHandler.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>

#include <cxxabi.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace CrashHandler {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
// With deeper stacks backtrace() returns the innermost 128 frames, and the oldest calls are
// missing from the record.
constexpr int maxFrames = 128;
// Room for the handler when the crash was a stack overflow.
constexpr size_t alternateStackSize = 64 * 1024;

// Prepared at installation and never freed: the handler must not allocate.
struct Prepared
{
    QByteArray directory;
    QByteArray header;
    QByteArray modules;
};
// Also tells whether the handler is installed. It is set before any signal is registered, so
// writeRecord() can use it without a check.
Prepared *prepared = nullptr;
// Set by the first crash and not cleared again, so one process writes at most one record.
std::atomic<bool> handling{false};
std::terminate_handler previousTerminate = nullptr;
// The type of the exception that reached std::terminate, if any; read by the signal handler.
char terminateType[256];
// Set after `terminateType` is filled, so a handler that sees it finds the name in place.
volatile sig_atomic_t terminating = 0;

// A fixed buffer with async-signal-safe formatting; it writes itself out when full.
class Out
{
public:
    explicit Out(int fd) : m_fd(fd) {}
    ~Out() { flush(); }
    void text(const char *s, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            if (m_len == sizeof m_buf)
                flush();
            m_buf[m_len++] = s[i];
        }
    }
    void text(const char *s) { text(s, strlen(s)); }
    // Digits come out lowest first and are written in reverse: -42 is stored as '2', '4' and
    // written as "-42". The magnitude is computed unsigned, because negating the smallest long
    // long would overflow. The loop runs at least once, so 0 gives "0".
    void number(long long v)
    {
        char digits[24];
        int n = 0;
        unsigned long long u =
            v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            digits[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0)
            text("-", 1);
        while (n)
            text(&digits[--n], 1);
    }
    void hex(uintptr_t v)
    {
        // Two digits per byte are enough for the largest value; the prefix is written separately.
        char digits[2 + 2 * sizeof v];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 0xf];
            v >>= 4;
        } while (v);
        text("0x", 2);
        while (n)
            text(&digits[--n], 1);
    }
    // write() may take only part of the data, hence the loop. After an error the rest of the
    // buffer is dropped and the length reset, so later text still finds room and the handler
    // cannot hang in a loop.
    void flush()
    {
        size_t done = 0;
        while (done < m_len) {
            const ssize_t w = write(m_fd, m_buf + done, m_len - done);
            if (w <= 0)
                break;
            done += size_t(w);
        }
        m_len = 0;
    }

private:
    int m_fd;
    char m_buf[4096];
    size_t m_len = 0;
};

// Builds "<directory>/<pid>-<seconds><suffix>" into `path`.
void recordPath(char *path, size_t size, const char *suffix, long long seconds)
{
    // Formats by hand, since snprintf() is not on the list of async-signal-safe functions. The
    // checks against n + 1 keep one byte for the final zero, so a path that is too long is cut.
    // Process 4242 at second 1000 gives "4242-1000.partial" below the folder.
    size_t n = 0;
    auto put = [&](const char *s) {
        while (*s && n + 1 < size)
            path[n++] = *s++;
    };
    auto putNumber = [&](long long v) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (count && n + 1 < size)
            path[n++] = digits[--count];
    };
    put(prepared->directory.constData());
    put("/");
    putNumber(getpid());
    put("-");
    putNumber(seconds);
    put(suffix);
    path[n] = 0;
}

void writeRecord(int signal, const siginfo_t *info, const void *context)
{
    void *frames[maxFrames];
    // The first frames are the handler's own; the "pc" line further down lets the reader find
    // where the program's frames start.
    const int frameCount = backtrace(frames, maxFrames);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);

    char temporary[4096];
    char final[4096];
    // Both names use the same time, so they differ in the suffix alone and lie in the same folder,
    // where rename() swaps one for the other in a single step.
    recordPath(temporary, sizeof temporary, ".partial", now.tv_sec);
    recordPath(final, sizeof final, recordSuffix, now.tv_sec);
    // O_NOFOLLOW makes the call fail if the name is a symbolic link, and 0600 keeps the record
    // readable by its owner only. If the file cannot be opened there is no record, and the process
    // still dies of its signal.
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    {
        // Lives in a block of its own so that its destructor writes out the buffered rest before
        // close().
        Out out(fd);
        out.text("tovrik-crash 1\n");
        out.text(prepared->header.constData(), size_t(prepared->header.size()));
        out.text("signal ");
        out.number(signal);
        out.text("\ncode ");
        out.number(info ? info->si_code : 0);
        out.text("\naddress ");
        out.hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
        out.text("\ntime ");
        out.number(now.tv_sec);
        // The kernel gives at most 16 bytes including the final zero; the extra zeroed byte keeps
        // the text terminated in any case.
        char threadName[17] = {};
        prctl(PR_GET_NAME, threadName, 0, 0, 0);
        out.text("\nthread ");
        out.number(long(syscall(SYS_gettid)));
        out.text(" ");
        out.text(threadName);
        out.text("\n");
        if (terminating) {
            out.text("terminate ");
            out.text(terminateType[0] ? terminateType : "-");
            out.text("\n");
        }
#if defined(__x86_64__)
        // The instruction that faulted, taken from the saved registers. Without this line the
        // reader keeps the handler's frames in the trace.
        if (context) {
            out.text("pc ");
            out.hex(uintptr_t(static_cast<const ucontext_t *>(context)->uc_mcontext.gregs[REG_RIP]));
            out.text("\n");
        }
#endif
        for (int i = 0; i < frameCount; ++i) {
            out.text("frame ");
            out.hex(reinterpret_cast<uintptr_t>(frames[i]));
            out.text("\n");
        }
        out.text(prepared->modules.constData(), size_t(prepared->modules.size()));
        out.text("end\n");
    }
    close(fd);
    // Only a complete record carries the name the next launch looks for.
    rename(temporary, final);
}

void onSignal(int signal, siginfo_t *info, void *context)
{
    // exchange() returns the old value, so the first caller alone sees false. A different fatal
    // signal raised while the record is being written skips this step and goes straight to the
    // default action.
    if (!handling.exchange(true))
        writeRecord(signal, info, context);
    // Die of the same signal, as if no handler had been there: the signal stays blocked until
    // this handler returns, then the default action ends the process.
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void onTerminate()
{
    // Null when std::terminate was called with no exception active; the record then gets "-". The
    // name is stored mangled, as decoding it allocates. Copying one byte less than the array holds
    // leaves its last byte zero.
    if (std::type_info *type = abi::__cxa_current_exception_type()) {
        strncpy(terminateType, type->name(), sizeof terminateType - 1);
    }
    terminating = 1;
    // The previous handler prints the usual message and aborts; the abort is captured.
    if (previousTerminate)
        previousTerminate();
    // Reached when there is no previous handler or when it returns, so that the process still ends
    // in SIGABRT.
    abort();
}

// Called once per loaded module; returning 0 goes on to the next. Appends "module <start> <size>
// <build id> <path>", the line eventFromRecord() splits.
int collectModule(dl_phdr_info *info, size_t, void *data)
{
    auto *lines = static_cast<QByteArray *>(data);
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    QByteArray buildId;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
            // Finds the span of the loadable segments. Segments at 0x0 with size 0x1000 and at
            // 0x2000 with size 0x500 give low 0x0 and high 0x2500, so the module is 0x2500 bytes
            // long, gaps included.
            low = std::min<uintptr_t>(low, segment.p_vaddr);
            high = std::max<uintptr_t>(high, segment.p_vaddr + segment.p_memsz);
        } else if (segment.p_type == PT_NOTE && buildId.isEmpty()) {
            const char *note = reinterpret_cast<const char *>(info->dlpi_addr + segment.p_vaddr);
            const char *end = note + segment.p_memsz;
            // Notes lie one after another: a header, the name and the data, the last two padded to
            // multiples of 4. A 5-byte name thus takes 8 bytes. The 4 compared bytes are "GNU"
            // with its final zero.
            while (note + sizeof(ElfW(Nhdr)) <= end) {
                const auto *header = reinterpret_cast<const ElfW(Nhdr) *>(note);
                const char *name = note + sizeof(ElfW(Nhdr));
                const char *desc = name + ((header->n_namesz + 3) & ~3u);
                if (header->n_type == NT_GNU_BUILD_ID && header->n_namesz == 4 &&
                    memcmp(name, "GNU", 4) == 0) {
                    buildId = QByteArray(desc, header->n_descsz).toHex();
                    break;
                }
                note = desc + ((header->n_descsz + 3) & ~3u);
            }
        }
    }
    // Still true when the module has no loadable segment, as `low` starts at the maximum and
    // `high` at 0.
    if (low > high)
        return 0;
    // The main program is listed with an empty name, so its path is taken from /proc instead.
    QByteArray path = info->dlpi_name;
    if (path.isEmpty())
        path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toUtf8();
    if (path.isEmpty())
        return 0;
    *lines += "module 0x" + QByteArray::number(qulonglong(info->dlpi_addr + low), 16) + " 0x" +
              QByteArray::number(qulonglong(high - low), 16) + ' ' + (buildId.isEmpty() ? "-" : buildId) +
              ' ' + path.replace('\n', ' ') + '\n';
    return 0;
}

} // namespace

// Shows the modules loaded at the time of the call; install() takes this picture once, because
// building it allocates.
QByteArray moduleLines()
{
    QByteArray lines;
    dl_iterate_phdr(collectModule, &lines);
    return lines;
}

bool isInstalled()
{
    return prepared != nullptr;
}

bool install(const QString &directory, const QByteArray &header)
{
    if (prepared)
        return false;
    prepared = new Prepared{QFile::encodeName(directory), header, moduleLines()};

    // The first backtrace() loads the unwinder, which allocates; do it now, not in the handler.
    void *warmUp[4];
    backtrace(warmUp, 4);

    // The handler's own stack, for a crash that ran out of the thread's. It lives as long as the
    // process; kept here too, as the kernel's reference is not one a leak checker can see.
    static void *alternateStack = nullptr;
    // If the allocation fails, the handlers are still registered and run on the thread's normal
    // stack.
    alternateStack = malloc(alternateStackSize);
    stack_t alternate{};
    alternate.ss_sp = alternateStack;
    alternate.ss_size = alternateStackSize;
    if (alternate.ss_sp)
        sigaltstack(&alternate, nullptr);

    // The keyword `struct` is needed, because the function of the same name hides the type.
    struct sigaction action
    {
    };
    action.sa_sigaction = onSignal;
    // SA_NODEFER is left out on purpose of onSignal(): the signal has to stay blocked while it
    // runs, so that the raised one is delivered after it returns. SA_SIGINFO passes the fault
    // address and the registers.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : fatalSignals)
        sigaction(signal, &action, nullptr);
    // The returned handler is kept for onTerminate(), which calls it after noting the exception
    // type.
    previousTerminate = std::set_terminate(onTerminate);
    return true;
}

} // namespace CrashHandler
