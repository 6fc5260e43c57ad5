// POSIX implementation of the operating-system layer.
#include "platform/os.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace omnidir::platform {
namespace {

open_result real_open(const char* name, open_mode mode) {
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
    case open_mode::append_create:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    case open_mode::append_create_no_wait:
        flags |= O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK;
        break;
    case open_mode::terminal:
        flags |= O_RDWR | O_NOCTTY;
        break;
    }
    const int fd = ::open(name, flags, 0666);
    if (fd < 0)
        return {k_invalid_handle, errno};
    return {fd, 0};
}

io_result real_read(handle h, char* buffer, std::size_t count) {
    const ssize_t n = ::read(h, buffer, count);
    if (n < 0)
        return {-1, errno};
    return {n, 0};
}

io_result real_write(handle h, const char* bytes, std::size_t count) {
    const ssize_t n = ::write(h, bytes, count);
    if (n < 0)
        return {-1, errno};
    return {n, 0};
}

offset_result real_seek(handle h, std::int64_t offset, seek_from whence) {
    const off_t r = ::lseek(h, static_cast<off_t>(offset), static_cast<int>(whence));
    if (r < 0)
        return {-1, errno};
    return {r, 0};
}

int real_truncate(handle h, std::int64_t length) {
    return ::ftruncate(h, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

kind_result real_kind(handle h) {
    struct stat st {};
    if (::fstat(h, &st) != 0)
        return {file_kind::unknown, errno};
    const file_identity identity{static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino)};
    if (S_ISREG(st.st_mode)) {
        const int status_flags = ::fcntl(h, F_GETFL);
        if (status_flags < 0)
            return {file_kind::unknown, errno};
        return {file_kind::disk, 0, (status_flags & O_APPEND) != 0, identity};
    }
    if (S_ISCHR(st.st_mode))
        return {file_kind::character, 0, false, identity};
    if (S_ISDIR(st.st_mode))
        return {file_kind::directory, 0, false, identity};
    return {file_kind::other, 0, false, identity};
}

int real_close(handle h) {
    return ::close(h) == 0 ? 0 : errno;
}

int real_duplicate_onto(handle from, handle to) {
    return ::dup2(from, to) >= 0 ? 0 : errno;
}

void real_exit(std::uint32_t status) {
    ::_exit(static_cast<int>(status & 0xFF));
}

bool real_hung_up(handle h) {
    // Subtle: a hung-up terminal answers no terminal request (isatty fails with EIO), so it is
    // known by its file type.
    struct stat st {};
    if (::fstat(h, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    struct pollfd p {};
    p.fd = h;
    p.events = POLLIN;
    int n;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & POLLHUP) != 0;
}

int ofd_lock(handle h, short type) {
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET; // from the start, and a length of 0: to the end, however it grows
    if (::fcntl(h, F_OFD_SETLK, &whole) == 0)
        return 0;
    // A lock held elsewhere reads as either; the report's text is the same whichever it was.
    return errno == EACCES ? EAGAIN : errno;
}

// Subtle: an open file description lock, not flock(2), so that other programs' lockf(3) and
// fcntl(2) locks see it, and it them; like flock's, it belongs to the open file, so a second
// open of the same file in this process is refused too, and the close releases it.
int real_lock(handle h) {
    const int err = ofd_lock(h, F_WRLCK);
    // A write lock needs a handle open for writing; a file that could only be opened for
    // reading is held as its reader.
    return err == EBADF ? ofd_lock(h, F_RDLCK) : err;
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

bool g_peeking_given_up = false;

int real_start_peeking(handle h) {
    if (g_peeking_given_up)
        return EMFILE;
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

bool real_stop_peeking() {
    g_peeking_given_up = true;
    if (g_peek_read < 0)
        return false;
    discard_peek_pipe(); // kept empty between peeks: nothing of standard input is in it
    return true;
}

io_result real_bytes_waiting(handle h) {
    int n = 0;
    if (::ioctl(h, FIONREAD, &n) != 0)
        return {-1, errno};
    return {n, 0};
}

system_calls g_calls{real_open,      real_read,         real_write,        real_seek,
                     real_truncate,  real_kind,         real_close,        real_duplicate_onto,
                     real_exit,      real_hung_up,      real_lock,         real_start_peeking,
                     real_peek_pipe, real_stop_peeking, real_bytes_waiting};

bool g_std_valid[3] = {true, true, true};
std::vector<std::string> g_arguments;

} // namespace

system_calls& calls() {
    return g_calls;
}

open_result open_file(const std::string& name, open_mode mode) {
    open_result r{};
    bool retried = false;
    for (;;) {
        r = calls().open(name.c_str(), mode);
        if (r.h != k_invalid_handle)
            break;
        if (r.error == EINTR)
            continue;
        // The peek's private pipe holds two descriptors for the whole run: at the limit they go
        // to the open instead, and standard input is read a byte at a time from then on.
        const bool at_limit = r.error == EMFILE || r.error == ENFILE;
        if (at_limit && !retried && mode != open_mode::append_create_no_wait &&
            calls().stop_peeking()) {
            retried = true;
            continue;
        }
        return r;
    }
    const kind_result k = kind_of(r.h);
    if (k.error != 0 || k.kind == file_kind::directory) {
        // A directory is never connected: it fails as access denied. Nor is a handle whose
        // kind cannot be had: the caller would not know whether it may replace it.
        close_file(r.h);
        return {k_invalid_handle, k.error != 0 ? k.error : EACCES};
    }
    return r;
}

io_result read_some(handle h, char* buffer, std::size_t count) {
    for (;;) {
        const io_result r = calls().read(h, buffer, count);
        if (r.bytes >= 0 || r.error != EINTR)
            return r;
    }
}

io_result write_all(handle h, const char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const io_result r = calls().write(h, bytes + done, count - done);
        if (r.bytes < 0 && r.error == EINTR)
            continue;
        if (r.bytes <= 0)
            return {-1, r.bytes < 0 ? r.error : EIO, done};
        done += static_cast<std::size_t>(r.bytes);
    }
    return {static_cast<std::ptrdiff_t>(done), 0};
}

std::int64_t seek(handle h, std::int64_t offset, seek_from whence, int* error) {
    for (;;) {
        const offset_result r = calls().seek(h, offset, whence);
        if (r.offset >= 0 || r.error != EINTR) {
            if (r.offset < 0 && error != nullptr)
                *error = r.error;
            return r.offset;
        }
    }
}

namespace {

int truncate_at(handle h, std::int64_t length) {
    for (;;) {
        const int err = calls().truncate(h, length);
        if (err != EINTR)
            return err;
    }
}

} // namespace

int truncate_here(handle h) {
    int err = 0;
    const std::int64_t here = seek(h, 0, seek_from::current, &err);
    if (here < 0)
        return err;
    return truncate_at(h, here);
}

int cut_back(handle h, std::size_t count) {
    int err = 0;
    const std::int64_t here = seek(h, 0, seek_from::current, &err);
    if (here < 0)
        return err;
    const std::int64_t from =
        here -
        static_cast<std::int64_t>(std::min<std::size_t>(count, static_cast<std::size_t>(here)));
    if (int e = truncate_at(h, from); e != 0)
        return e;
    return seek(h, from, seek_from::start, &err) < 0 ? err : 0;
}

int close_file(handle h) {
    const int err = calls().close(h);
    return err == EINTR ? 0 : err;
}

int lock_exclusive(handle h) {
    for (;;) {
        const int err = calls().lock(h);
        if (err != EINTR)
            return err;
    }
}

kind_result kind_of(handle h) {
    for (;;) {
        const kind_result r = calls().kind(h);
        if (r.error != EINTR)
            return r;
    }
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

bool is_terminal(handle h) {
    return ::isatty(h) == 1;
}

open_result open_terminal() {
    const open_result r = open_file("/dev/tty", open_mode::terminal);
    if (r.h == k_invalid_handle)
        return {k_invalid_handle, ENXIO};
    return r;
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

int file_busy_error() {
    return EBUSY;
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

namespace {
open_mode append_mode(reader_wait wait) {
    return wait == reader_wait::wait ? open_mode::append_create : open_mode::append_create_no_wait;
}
} // namespace

void append_to_file(const char* name, std::string_view text, reader_wait wait) {
    const open_result r = open_file(name, append_mode(wait));
    if (r.h == k_invalid_handle)
        return;
    write_all(r.h, text.data(), text.size());
    close_file(r.h);
}

open_result open_appending(const char* name, reader_wait wait) {
    return open_file(name, append_mode(wait));
}

bool move_onto_standard_error(handle h) {
    int err = 0;
    do {
        err = calls().duplicate_onto(h, k_stderr);
    } while (err == EINTR);
    close_file(h);
    if (err != 0)
        return false;
    g_std_valid[2] = true;
    return true;
}

[[noreturn]] void sleep_forever() {
    for (;;)
        ::pause();
}

} // namespace omnidir::platform
