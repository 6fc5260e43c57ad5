// POSIX implementation of the system calls' table: one attempt each.
#include "platform/system_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Subtle: reads and writes go to the system through syscall(2), not read(3) and write(3). The
// run never cancels a thread, and in a process with a second thread (the console event thread)
// the library's wrappers switch cancellation on and off around every call, which costs more in
// user space than the rest of a record's way out. The call, its arguments and its result are the
// same.
io_result real_read(handle h, char* buffer, std::size_t count) {
    const long n = ::syscall(SYS_read, h, buffer, count);
    if (n < 0)
        return {-1, errno};
    return {n, 0};
}

io_result real_write(handle h, const char* bytes, std::size_t count) {
    const long n = ::syscall(SYS_write, h, bytes, count);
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
    if (S_ISCHR(st.st_mode)) {
        // The null device is known by its device number: the one of the file /dev/null, asked
        // once.
        static const dev_t null_device = [] {
            struct stat null_st {};
            return ::stat("/dev/null", &null_st) == 0 && S_ISCHR(null_st.st_mode)
                       ? null_st.st_rdev
                       : static_cast<dev_t>(-1);
        }();
        return {file_kind::character, 0, false, identity, st.st_rdev == null_device};
    }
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

// Subtle: two locks, because on this system the two kinds never see each other. An open file
// description lock, so that other programs' lockf(3) and fcntl(2) locks see it, and it them; and
// a flock(2) lock, so that a script guarding the file with flock(1) keeps the run out, and the
// run it. Both belong to the open file, so a second open of the same file in this process is
// refused too, and the close releases both.
int real_lock(handle h) {
    int err = ofd_lock(h, F_WRLCK);
    // A write lock needs a handle open for writing; a file that could only be opened for
    // reading is held as its reader.
    const bool reader = err == EBADF;
    if (reader)
        err = ofd_lock(h, F_RDLCK);
    if (err != 0)
        return err;
    if (::flock(h, (reader ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
        return 0;
    err = errno == EWOULDBLOCK ? EAGAIN : errno;
    // Held by a flock(2) locker: the file is not this run's, and the record lock goes again.
    ofd_lock(h, F_UNLCK);
    return err;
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

} // namespace

system_calls system_calls_detail::g_calls{
    real_open, real_read,          real_write,          real_seek,         real_truncate,
    real_kind, real_close,         real_duplicate_onto, real_exit,         real_hung_up,
    real_lock, real_start_peeking, real_peek_pipe,      real_stop_peeking, real_bytes_waiting};

} // namespace omnidir::platform
