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
enum class file_kind : std::uint8_t { disk, character, other, unknown };

enum class open_mode : std::uint8_t { read_write_create, read_only, write_only_create };

struct open_result {
    handle h;
    int error; // errno of the failure, 0 on success
};

struct io_result {
    std::ptrdiff_t bytes; // bytes moved, or -1 on failure
    int error;            // errno of the failure, 0 on success
};

// The calls themselves, as a table a test can replace to inject failures (a write that fails with
// ENOSPC, a read that returns short). The defaults are the real system calls.
struct system_calls {
    // open(2) with O_CLOEXEC; never truncates. A directory is closed again and fails with EACCES.
    open_result (*open_file)(const std::string& name, open_mode mode);
    // One read(2), retried on EINTR. bytes == 0 is end of file.
    io_result (*read_some)(handle h, char* buffer, std::size_t count);
    // write(2) until every byte is out (short writes continue, EINTR retried): one logical write.
    io_result (*write_all)(handle h, const char* bytes, std::size_t count);
    // Cuts the file at its current position.
    int (*truncate_here)(handle h);
    // lseek(2); returns the new offset or -1 (error in *error).
    std::int64_t (*seek)(handle h, std::int64_t offset, int whence, int* error);
    int (*close_file)(handle h);
    file_kind (*kind_of)(handle h);
    // Ends the process at once with the status (the low 8 bits reach the parent). Nothing is
    // left to flush: the run-time writes every record with a system call of its own.
    void (*exit)(std::uint32_t status);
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
};

system_calls& calls();

inline open_result open_file(const std::string& name, open_mode mode) {
    return calls().open_file(name, mode);
}
inline io_result read_some(handle h, char* buffer, std::size_t count) {
    return calls().read_some(h, buffer, count);
}
inline io_result write_all(handle h, const char* bytes, std::size_t count) {
    return calls().write_all(h, bytes, count);
}
inline int truncate_here(handle h) {
    return calls().truncate_here(h);
}
inline int close_file(handle h) {
    return calls().close_file(h);
}
inline file_kind kind_of(handle h) {
    return calls().kind_of(h);
}
inline int start_peeking(handle h) {
    return calls().start_peeking(h);
}
inline io_result peek_pipe(handle h, char* buffer, std::size_t count) {
    return calls().peek_pipe(h, buffer, count);
}

enum class seek_from : int { start = 0, current = 1, end = 2 };
inline std::int64_t seek(handle h, std::int64_t offset, seek_from whence, int* error) {
    return calls().seek(h, offset, static_cast<int>(whence), error);
}

// The standard descriptors that were closed when the process started. Start-up holds each such
// number with /dev/null so that no later open takes it; the run-time still treats it as invalid.
void note_closed_standard_handles();
bool standard_handle_valid(handle h);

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

// Appends text to a file (the diagnostic log); silently does nothing when it cannot be opened.
void append_to_file(const char* name, std::string_view text);
// Reopens standard error onto a file in append mode (FORT0). Returns false when it cannot.
bool redirect_standard_error(const char* name);

} // namespace omnidir::platform
