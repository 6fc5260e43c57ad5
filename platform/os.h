// The operating-system layer: every call the run-time makes to the system goes through here.
// Used by runtime/ and io/; nothing outside platform/ includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // An open file description lock (fcntl(2) F_OFD_SETLK) on the whole file, without waiting:
    // a write lock, or a read lock on a handle open for reading only. 0, or the errno (EAGAIN
    // when another open file, or another program's lockf(3) or fcntl(2) lock, holds the file).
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

system_calls& calls();

// What the run-time calls: each retries the interrupted call, and write_all continues a short
// write, so that a record is still one logical write.

// Opens by name. A directory is closed again and fails with EACCES. An open that meets the
// descriptor limit (EMFILE, ENFILE) while peeking holds its private pipe gives the pipe up and is
// tried once more; but not one of the console event thread (open_mode::append_create_no_wait),
// which must leave alone the pipe that the main thread may be waiting on.
open_result open_file(const std::string& name, open_mode mode);
// One read, retried on EINTR. bytes == 0 is end of file.
io_result read_some(handle h, char* buffer, std::size_t count);
// Writes until every byte is out. A write that moves nothing fails with EIO.
io_result write_all(handle h, const char* bytes, std::size_t count);
// Cuts the file at its current position.
int truncate_here(handle h);
// Takes the last `count` bytes written back off the end of a regular file: the file is cut
// where they began and the offset left there.
int cut_back(handle h, std::size_t count);
// Returns the new offset or -1 (error in *error).
std::int64_t seek(handle h, std::int64_t offset, seek_from whence, int* error);
// EINTR is success: the descriptor is released all the same on this system.
int close_file(handle h);
kind_result kind_of(handle h);
inline int start_peeking(handle h) {
    return calls().start_peeking(h);
}
inline io_result peek_pipe(handle h, char* buffer, std::size_t count) {
    return calls().peek_pipe(h, buffer, count);
}
inline io_result bytes_waiting(handle h) {
    return calls().bytes_waiting(h);
}
// An advisory lock on the whole file, held by this open file until it is closed: 0, or the
// errno (EAGAIN when another open file holds it). Retried on EINTR.
int lock_exclusive(handle h);
inline bool hung_up(handle h) {
    return calls().hung_up(h);
}

// The standard descriptors that were closed when the process started. Start-up holds each such
// number with /dev/null so that no later open takes it; the run-time still treats it as invalid.
void note_closed_standard_handles();
bool standard_handle_valid(handle h);

// Whether the handle is a terminal (isatty(3)).
bool is_terminal(handle h);

// The controlling terminal, for a console name opened when its standard handle is invalid.
open_result open_terminal();

// The system's own text for an error code, with its line end.
std::string error_text(int error);

// The open failures the run-time maps to messages.
enum class open_failure : std::uint8_t {
    not_found,
    too_many_files,
    access_denied,
    no_device,
    already_exists,
    bad_name,
    other
};
open_failure classify_open_error(int error);

// Error codes the run-time tests for by meaning.
bool is_broken_pipe(int error);
bool is_not_seekable(int error);
// The error of a file that is in use in a way that forbids the request (EBUSY).
int file_busy_error();

// Environment lookup: nullptr when unset.
const char* environment(const char* name);

// The command line as the shell split it.
void set_arguments(int argc, char** argv);
const std::vector<std::string>& arguments();

[[noreturn]] void exit_process(std::uint32_t status);
// Ends the process by SIGABRT with its default action (a core dump where the system keeps one).
[[noreturn]] void abort_process();
void yield_processor();

// Whether a debugger (any ptrace tracer) is attached to the process now.
bool tracer_attached();
// The TracerPid field of a /proc/<pid>/status text; 0 when absent or unreadable.
long tracer_pid_in(std::string_view status_text);
// Stops in the attached debugger: SIGTRAP is raised with its disposition set to ignore, so the
// tracer sees it and, when the run is continued (the signal passed on or not), nothing happens.
// Without a tracer it does nothing: a trap nobody takes would end the process.
void break_into_debugger();

// Whether opening a FIFO that has no reader yet waits for one. The console event thread must
// not wait: it holds the run lock until the process ends, and nobody could end the wait.
enum class reader_wait : std::uint8_t { wait, no_wait };

// Appends text to a file (the diagnostic log); silently does nothing when it cannot be opened.
void append_to_file(const char* name, std::string_view text, reader_wait wait);
// Opens a file by name for appending (FORT0), creating it if need be.
open_result open_appending(const char* name, reader_wait wait);
// Makes standard error the open file of h (sharing it, locks included) and closes h. Returns
// false when it cannot; h is closed all the same.
bool move_onto_standard_error(handle h);

// Never returns; the calling thread sleeps until the process ends.
[[noreturn]] void sleep_forever();

} // namespace omnidir::platform
