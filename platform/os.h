// The operating-system layer: every call the run-time makes to the system goes through here or
// through platform/process.h. Used by runtime/ and io/; nothing outside platform/ includes a
// system header.
#pragma once

#include "platform/system_calls.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace omnidir::platform {

// What the run-time calls: each retries the interrupted call, and write_all continues a short
// write, so that a record is still one logical write.

// Opens by name. A directory is closed again and fails with EACCES. An open that meets the
// descriptor limit (EMFILE, ENFILE) while peeking holds its private pipe gives the pipe up and is
// tried once more; but not one of the console event thread (open_mode::append_create_no_wait),
// which must leave alone the pipe that the main thread may be waiting on.
open_result open_file(const std::string& name, open_mode mode);
// One read, retried on EINTR. bytes == 0 is end of file.
io_result read_some(handle h, char* buffer, std::size_t count);
// The rest of write_all once its first write has moved fewer bytes than asked, with `first` the
// result of that write.
io_result write_rest(handle h, const char* bytes, std::size_t count, io_result first);
// Writes until every byte is out. A write that moves nothing fails with EIO.
inline io_result write_all(handle h, const char* bytes, std::size_t count) {
    if (count == 0)
        return {0, 0};
    // The common case inline: one write that takes the whole record.
    const io_result r = calls().write(h, bytes, count);
    if (r.bytes == static_cast<std::ptrdiff_t>(count)) [[likely]]
        return {r.bytes, 0};
    return write_rest(h, bytes, count, r);
}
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

// The controlling terminal, for a console name opened when its standard handle is invalid.
open_result open_terminal();

[[noreturn]] void exit_process(std::uint32_t status);

// Whether opening a FIFO that has no reader yet waits for one. The console event thread must
// not wait: it holds the run lock until the process ends, and nobody could end the wait.
enum class reader_wait : std::uint8_t { wait, no_wait };

// Opens a file by name for appending (FORT0, the diagnostic log), creating it if need be.
open_result open_appending(const char* name, reader_wait wait);
// Makes standard error the open file of h (sharing it, locks included) and closes h. Returns
// false when it cannot; h is closed all the same.
bool move_onto_standard_error(handle h);

} // namespace omnidir::platform
