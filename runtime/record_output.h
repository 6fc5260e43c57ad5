// Record and line output: turns a finished record into the bytes that reach the console or a
// file. On the console the record's first character is line control and the line feed that
// ends a line is held back; in a file the record goes out as is, with CR LF.
#pragma once

#include <cstddef>

#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// Room kept after the record for its terminator (CR, or CR LF).
constexpr std::size_t k_terminator_room = 2;

// Writes the record between record start and the high-water position as one system write (an
// owed line feed on a file unit goes first, on its own), and updates the device's line state.
// With the unit's truncate-after-write mark set, the file is cut where the record begins.
// A write to a regular file that fails part-way is taken back to the record's start.
status for__put_sf(unit_block& u);

// Hands bytes to the system on the unit's handle (standard output with no unit). Returns the
// count written, or -1 with the error stored in the unit block.
std::ptrdiff_t for__write_output(unit_block* u, const char* bytes, std::size_t count);

// Enlarges the record buffer to `size` bytes, the new ones blank: false when the memory cannot
// be had. The slow part of start_output_record.
bool enlarge_record_buffer(unit_block& u, std::size_t size);

// Starts a new output record: positions at its start (after the line-control reserve under
// console carriage control), the buffer enlarged when the record length has grown. Fails only when
// the buffer cannot be had. Inline: every record of every output statement starts here.
inline status start_output_record(unit_block& u) {
    const std::size_t start = u.cc == carriage_control::console ? k_console_reserve : 0;
    const std::size_t end = start + u.record_length;
    if (u.buffer.size() < end + k_terminator_room &&
        !enlarge_record_buffer(u, end + k_terminator_room))
        return status::insufficient_memory;
    // No blank fill: literals and fields are placed one after another, so every byte up to the
    // high-water mark is written before the record goes out (there is no tab positioning).
    u.record_start = u.position = u.high_water = start;
    u.record_end = end;
    return status::ok;
}

// Extends the record past its end for `needed` more bytes at the current position, by the larger
// of the need, 512 bytes and an eighth of the record length. The slow part of grow_record.
status extend_record(unit_block& u, std::size_t needed);

// Makes room for `needed` more bytes at the current position. Inline: every literal and field
// asks, and the record almost always has the room.
inline status grow_record(unit_block& u, std::size_t needed) {
    if (u.position + needed <= u.record_end)
        return status::ok;
    return extend_record(u, needed);
}

// Writes the record pending on the unit's device through its owner, as a prompt without line end.
status flush_pending(unit_block& taker);

} // namespace omnidir
