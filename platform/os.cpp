// POSIX implementation of the operating-system layer.
#include "platform/os.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace omnidir::platform {
namespace {

open_result real_open(const std::string& name, open_mode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case open_mode::read_write_create:
        flags |= O_RDWR | O_CREAT;
        break;
    case open_mode::read_only:
        flags |= O_RDONLY;
        break;
    case open_mode::write_only_create:
        flags |= O_WRONLY | O_CREAT;
        break;
    }
    int fd;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {k_invalid_handle, errno};
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A directory is never connected: it fails as access denied.
        ::close(fd);
        return {k_invalid_handle, EACCES};
    }
    return {fd, 0};
}

io_result real_read(handle h, char* buffer, std::size_t count) {
    for (;;) {
        ssize_t n = ::read(h, buffer, count);
        if (n >= 0)
            return {n, 0};
        if (errno != EINTR)
            return {-1, errno};
    }
}

io_result real_write(handle h, const char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(h, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {-1, errno};
        }
        if (n == 0)
            return {-1, EIO};
        done += static_cast<std::size_t>(n);
    }
    return {static_cast<std::ptrdiff_t>(done), 0};
}

int real_truncate(handle h) {
    off_t here = ::lseek(h, 0, SEEK_CUR);
    if (here < 0)
        return errno;
    while (::ftruncate(h, here) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

std::int64_t real_seek(handle h, std::int64_t offset, int whence, int* error) {
    off_t r = ::lseek(h, static_cast<off_t>(offset), whence);
    if (r < 0 && error)
        *error = errno;
    return r;
}

int real_close(handle h) {
    return ::close(h) == 0 ? 0 : errno;
}

file_kind real_kind(handle h) {
    struct stat st {};
    if (::fstat(h, &st) != 0)
        return file_kind::unknown;
    if (S_ISREG(st.st_mode))
        return file_kind::disk;
    if (S_ISCHR(st.st_mode))
        return file_kind::character;
    return file_kind::other;
}

void real_exit(std::uint32_t status) {
    ::_exit(static_cast<int>(status & 0xFF));
}

// The private pipe that peeking duplicates into, kept empty between peeks; -1 while none.
int g_peek_read = -1;
int g_peek_write = -1;

void discard_peek_pipe() {
    ::close(g_peek_read);
    ::close(g_peek_write);
    g_peek_read = g_peek_write = -1;
}

// Reads the count bytes that tee put into the private pipe back out of it, emptying it.
int drain_peek_pipe(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(g_peek_read, buffer + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            discard_peek_pipe(); // whatever it still holds would be taken for the next peek
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

ssize_t tee_retried(handle h, std::size_t count, unsigned flags) {
    ssize_t n;
    do {
        n = ::tee(h, g_peek_write, count, flags);
    } while (n < 0 && errno == EINTR);
    return n;
}

int real_start_peeking(handle h) {
    // A pipe left non-blocking by another process fails a read that finds it empty: the one-byte
    // path keeps that.
    const int status_flags = ::fcntl(h, F_GETFL);
    if (status_flags < 0)
        return errno;
    if ((status_flags & O_NONBLOCK) != 0)
        return EAGAIN;
    if (g_peek_read < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return errno;
        g_peek_read = ends[0];
        g_peek_write = ends[1];
    }
    // One byte at most and no waiting: only whether h can be peeked at all. An empty pipe says
    // so with EAGAIN (a writer is still there) or 0 (none is).
    const ssize_t n = tee_retried(h, 1, SPLICE_F_NONBLOCK);
    if (n < 0)
        return errno == EAGAIN ? 0 : errno;
    char byte = 0;
    return drain_peek_pipe(&byte, static_cast<std::size_t>(n));
}

io_result real_peek_pipe(handle h, char* buffer, std::size_t count) {
    if (g_peek_write < 0)
        return {-1, EBADF};
    ssize_t n;
    // Subtle: the wait is a poll(2), not a waiting tee, so that a process that watches this one
    // sees it wait for input in the usual way.
    while ((n = tee_retried(h, count, SPLICE_F_NONBLOCK)) < 0 && errno == EAGAIN) {
        pollfd readable{h, POLLIN, 0};
        while (::poll(&readable, 1, -1) < 0) {
            if (errno != EINTR)
                return {-1, errno};
        }
    }
    if (n < 0)
        return {-1, errno};
    if (int error = drain_peek_pipe(buffer, static_cast<std::size_t>(n)); error != 0)
        return {-1, error};
    return {n, 0};
}

system_calls g_calls{real_open,  real_read, real_write, real_truncate,      real_seek,
                     real_close, real_kind, real_exit,  real_start_peeking, real_peek_pipe};

bool g_std_valid[3] = {true, true, true};
std::vector<std::string> g_arguments;

} // namespace

system_calls& calls() {
    return g_calls;
}

void note_closed_standard_handles() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            g_std_valid[fd] = false;
            // Hold the number so that the log file cannot take it and receive console output.
            int held = ::open("/dev/null", O_RDWR);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

bool standard_handle_valid(handle h) {
    return h >= 0 && h < 3 && g_std_valid[h];
}

open_result open_terminal() {
    int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {k_invalid_handle, ENXIO};
    return {fd, 0};
}

std::string error_text(int error) {
    std::string text = std::strerror(error);
    text += '\n';
    return text;
}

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

const char* environment(const char* name) {
    return std::getenv(name);
}

void set_arguments(int argc, char** argv) {
    g_arguments.assign(argv, argv + argc);
}

const std::vector<std::string>& arguments() {
    return g_arguments;
}

void exit_process(std::uint32_t status) {
    calls().exit(status);
    std::abort(); // a replaced exit that returns
}

void abort_process() {
    std::abort();
}

void yield_processor() {
    ::sched_yield();
}

long tracer_pid_in(std::string_view status_text) {
    constexpr std::string_view k_key = "TracerPid:";
    std::size_t at = 0;
    for (;;) {
        at = status_text.find(k_key, at);
        if (at == std::string_view::npos)
            return 0;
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
    while (filled < sizeof text) {
        const ssize_t n = ::read(fd, text + filled, sizeof text - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return tracer_pid_in(std::string_view(text, filled)) > 0;
}

void break_into_debugger() {
    if (!tracer_attached())
        return;
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A tracer is told of a signal even when it is ignored; the fault handler never sees it.
    ::sigaction(SIGTRAP, &ignore, &saved);
    std::raise(SIGTRAP);
    ::sigaction(SIGTRAP, &saved, nullptr);
}

void append_to_file(const char* name, std::string_view text) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    real_write(fd, text.data(), text.size());
    ::close(fd);
}

bool redirect_standard_error(const char* name) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::dup2(fd, 2);
    ::close(fd);
    g_std_valid[2] = true;
    return true;
}

} // namespace omnidir::platform
