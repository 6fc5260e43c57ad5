// The system calls themselves, as a table that a test replaces with a fake, and the plain data
// they take and return. Every call through this table is one a fault test can fail; what no
// fake sees stands in platform/process.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace omnidir::platform {

using handle = int; // a descriptor; k_invalid_handle when none
constexpr handle k_invalid_handle = -1;
constexpr handle k_stdin = 0;
constexpr handle k_stdout = 1;
constexpr handle k_stderr = 2;

// What a handle is connected to, as the run-time distinguishes it.
enum class file_kind : std::uint8_t { disk, character, other, unknown, directory };

enum class open_mode : std::uint8_t {
    read_write_create,
    read_only,
    write_only_create,
    append_create, // the diagnostic log and FORT0: every write goes to the end
    // The same, for the console event thread, which must not wait: a FIFO with no reader fails
    // at once (ENXIO), and the descriptor stays non-blocking, so a reader that does not read
    // loses the bytes it cannot take at once.
    append_create_no_wait,
    terminal, // the controlling terminal, read and write, never made the controlling one
};

enum class seek_from : int { start = 0, current = 1, end = 2 };

struct open_result {
    handle h;
    int error; // errno of the failure, 0 on success
};

struct io_result {
    std::ptrdiff_t bytes; // bytes moved, or -1 on failure
    int error;            // errno of the failure, 0 on success
    // On a failed write_all: the bytes that went out before the failure.
    std::size_t partial = 0;
};

struct offset_result {
    std::int64_t offset; // the new offset, or -1 on failure
    int error;
};

// Which file a handle is connected to: two handles on one file have the same identity.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};

struct kind_result {
    file_kind kind;
    int error; // errno when the status could not be had (kind is then unknown)
    // A disk file's handle in append mode: every write goes to the end of the file, wherever
    // its offset stands.
    bool appends = false;
    file_identity identity{};
    // The character device that discards what is written (/dev/null): a write to it never waits,
    // where one to any other character device (a terminal, a printer) may.
    bool discards = false;
};

// The system calls themselves, one attempt each, as a table a test replaces with a fake to
// inject a failure at any call. Subtle: the retries live above the table (the functions below),
// so that an EINTR or a short write a fake returns goes through the same retry the real call's
// would. A new call goes here, with its fake in tests/support/fake_system.h (a size check there
// fails until it has one), and so every fault test reaches it.
struct system_calls {
    // open(2) with O_CLOEXEC; never truncates.
    open_result (*open)(const char* name, open_mode mode);
    // One read(2). bytes == 0 is end of file.
    io_result (*read)(handle h, char* buffer, std::size_t count);
    // One write(2); it may move fewer bytes than asked.
    io_result (*write)(handle h, const char* bytes, std::size_t count);
    // lseek(2).
    offset_result (*seek)(handle h, std::int64_t offset, seek_from whence);
    // ftruncate(2): 0 or the errno.
    int (*truncate)(handle h, std::int64_t length);
    // fstat(2), reduced to what the handle is connected to, and for a regular file whether the
    // handle appends (fcntl(2) F_GETFL).
    kind_result (*kind)(handle h);
    // close(2): 0 or the errno.
    int (*close)(handle h);
    // dup2(2) of `from` onto `to`: 0 or the errno.
    int (*duplicate_onto)(handle from, handle to);
    // Ends the process at once with the status (the low 8 bits reach the parent). Nothing is
    // left to flush: the run-time writes every record with a system call of its own.
    void (*exit)(std::uint32_t status);
    // Whether the terminal behind the handle has been hung up (its other end closed): poll(2)
    // reports POLLHUP on a character device. False for anything else.
    bool (*hung_up)(handle h);
    // An open file description lock (fcntl(2) F_OFD_SETLK) on the whole file and a flock(2)
    // lock, both without waiting: write and exclusive, or read and shared on a handle open for
    // reading only. 0, or the errno (EAGAIN when another open file, or another program's
    // lockf(3), fcntl(2) or flock(2) lock, holds the file); on a failure neither is held.
    int (*lock)(handle h);
    // Readies peek_pipe for h: makes the process's private pipe (once; pipe2(2), O_CLOEXEC) and
    // tries tee(2) on h without waiting, taking nothing from h. Returns 0, or the error: EINVAL
    // when h is not a pipe or FIFO (a regular file, a terminal, a socket), EAGAIN when h is in
    // non-blocking mode; such an h is not peeked.
    int (*start_peeking)(handle h);
    // Copies up to count of the bytes waiting in the pipe h into buffer and leaves them there for
    // the next read of h: tee(2) into the private pipe, then read(2) back until it is empty. Waits
    // (in poll(2)) until at least one byte waits; bytes == 0 when none is left and no writer
    // either (the end of input). EINTR retried. A failure takes nothing from h; after one,
    // peeking must stop, as the private pipe may still hold bytes.
    io_result (*peek_pipe)(handle h, char* buffer, std::size_t count);
    // Gives the private pipe up for good: true when peeking held one (its two descriptors are
    // free again), false when it held none. From then on start_peeking fails with EMFILE and
    // peek_pipe with EBADF, taking nothing from h: the pipe is read a byte at a time.
    bool (*stop_peeking)();
    // How many bytes wait in the pipe h now (ioctl FIONREAD), in bytes; -1 and the error when
    // that cannot be had. Never waits.
    io_result (*bytes_waiting)(handle h);
};

namespace system_calls_detail {
// The table in use. Here only so that calls() is inlined into every call's retry loop.
extern system_calls g_calls;
} // namespace system_calls_detail

inline system_calls& calls() {
    return system_calls_detail::g_calls;
}

} // namespace omnidir::platform
