// POSIX implementation of what the process has and does that no fake sees.
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace omnidir::platform {
namespace {

// Holds process-wide state and the direct system calls that bypass the call table. The validity
// flags start out true, are cleared by the startup probe of descriptors 0 to 2, and the one for
// standard error is set again once a file has been moved onto it. Error numbers are sorted into
// the few kinds the run-time tells apart. Debugger support reads the tracer's process number from
// the status text in /proc and raises a trap only when there is one.
bool g_std_valid[3] = {true, true, true};
std::vector<std::string> g_arguments;

} // namespace

// Has to run before other files are opened: a file that had already taken a free number below 3
// would pass for a valid standard handle.
void note_closed_standard_handles() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            g_std_valid[fd] = false;
            // Hold the number so that the log file cannot take it and receive console output.
            int held = ::open("/dev/null", O_RDWR);
            // An open takes the lowest free number, and the loop goes upward, so held normally
            // equals fd and must then stay open. Only a different number is copied over and
            // closed.
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

bool standard_handle_valid(handle h) {
    // The range is tested before the flag is read, so an invalid or large handle gives false
    // without indexing the array.
    return h >= 0 && h < 3 && g_std_valid[h];
}

void note_standard_error_valid() {
    g_std_valid[2] = true;
}

bool is_terminal(handle h) {
    return ::isatty(h) == 1;
}

std::string error_text(int error) {
    std::string text = std::strerror(error);
    text += '\n';
    return text;
}

// Several numbers share one answer, for instance EROFS and ETXTBSY both count as access denied; a
// number not listed here becomes other.
open_failure classify_open_error(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return open_failure::not_found;
    case EMFILE:
    case ENFILE:
        return open_failure::too_many_files;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return open_failure::access_denied;
    case ENXIO:
    case ENODEV:
        return open_failure::no_device;
    case EEXIST:
        return open_failure::already_exists;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return open_failure::bad_name;
    default:
        return open_failure::other;
    }
}

bool is_broken_pipe(int error) {
    return error == EPIPE;
}

bool is_not_seekable(int error) {
    return error == ESPIPE;
}

int file_busy_error() {
    return EBUSY;
}

const char* environment(const char* name) {
    return std::getenv(name);
}

void set_arguments(int argc, char** argv) {
    // The strings are copied, so later changes to argv do not show in arguments().
    g_arguments.assign(argv, argv + argc);
}

const std::vector<std::string>& arguments() {
    return g_arguments;
}

void abort_process() {
    std::abort();
}

void yield_processor() {
    ::sched_yield();
}

// Takes the text as a parameter, apart from the reading of it. "TracerPid:\t1234" gives 1234; a
// missing key, or one with no digits after it, gives 0, which means no tracer.
long tracer_pid_in(std::string_view status_text) {
    constexpr std::string_view k_key = "TracerPid:";
    std::size_t at = 0;
    for (;;) {
        at = status_text.find(k_key, at);
        if (at == std::string_view::npos)
            return 0;
        // The key counts only at the start of a line, so the same text inside another field's
        // value is passed over. Testing for 0 first keeps the index from going below the start.
        if (at == 0 || status_text[at - 1] == '\n')
            break;
        at += k_key.size();
    }
    std::size_t i = at + k_key.size();
    while (i < status_text.size() && (status_text[i] == ' ' || status_text[i] == '\t'))
        ++i;
    constexpr long k_pid_limit = 1L << 30; // far above any process number
    long pid = 0;
    for (; i < status_text.size() && status_text[i] >= '0' && status_text[i] <= '9'; ++i) {
        pid = pid * 10 + (status_text[i] - '0');
        if (pid > k_pid_limit)
            return 0;
    }
    return pid;
}

bool tracer_attached() {
    // Subtle: this runs inside fault handlers too, so only system calls and a buffer on the stack.
    constexpr std::size_t k_status_size = 4096;
    char text[k_status_size];
    int fd;
    do {
        fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    std::size_t filled = 0;
    // One read may return less than the whole text, so reading goes on until end of file, an error
    // or a full buffer.
    while (filled < sizeof text) {
        const ssize_t n = ::read(fd, text + filled, sizeof text - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The buffer has no terminating zero; the view carries the length actually read.
    return tracer_pid_in(std::string_view(text, filled)) > 0;
}

void break_into_debugger() {
    // Without a tracer nothing is raised and the signal's disposition is left untouched.
    if (!tracer_attached())
        return;
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A tracer is told of a signal even when it is ignored; the fault handler never sees it.
    ::sigaction(SIGTRAP, &ignore, &saved);
    // The signal is handled before raise returns, so the saved disposition can be put back right
    // after it.
    std::raise(SIGTRAP);
    ::sigaction(SIGTRAP, &saved, nullptr);
}

[[noreturn]] void sleep_forever() {
    // pause returns whenever a signal handler has run, hence the loop.
    for (;;)
        ::pause();
}

// The word's storage is the int itself. (On 32-bit ARM before v6, Debian's armel, the compiler
// cannot promise lock-free operations at compile time: they go through the kernel's compare and
// exchange helper, which is lock-free all the same.)
static_assert(sizeof(std::atomic<int>) == sizeof(int) && alignof(std::atomic<int>) == alignof(int),
              "a lock word is an int that the system waits on");
#if !defined(__arm__)
static_assert(std::atomic<int>::is_always_lock_free,
              "a lock word is an int that the system waits on");
#endif

void wait_on_word(std::atomic<int>& word, int value) {
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr,
              0);
}

void wake_one_on_word(std::atomic<int>& word) {
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace omnidir::platform
