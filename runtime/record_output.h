// Record and line output: turns a finished record into the bytes that reach the console or a
// file. On the console the record's first character is line control and the line feed that
// ends a line is held back; in a file the record goes out as is, with CR LF.
#pragma once

#include <cstddef>

#include "runtime/status.h"

namespace omnidir {

struct unit_block;

// Writes the record between record start and the high-water position as one system write (an
// owed line feed on a file unit goes first, on its own), and updates the device's line state.
// With the unit's truncate-after-write mark set, the file is cut where the record begins.
// A write to a regular file that fails part-way is taken back to the record's start.
status for__put_sf(unit_block& u);

// Hands bytes to the system on the unit's handle (standard output with no unit). Returns the
// count written, or -1 with the error stored in the unit block.
std::ptrdiff_t for__write_output(unit_block* u, const char* bytes, std::size_t count);

// Starts a new output record: blank record area, positions at its start (after the line-control
// reserve under console carriage control). Fails only when the buffer cannot be had.
status start_output_record(unit_block& u);

// Makes room for `needed` more bytes at the current position, growing by the larger of the
// need, 512 bytes and an eighth of the record length.
status grow_record(unit_block& u, std::size_t needed);

// Writes the record pending on the unit's device through its owner, as a prompt without line end.
status flush_pending(unit_block& taker);

} // namespace omnidir
