// Input records: delivers the next line of a unit's input into its record buffer, paying the
// console's owed line feed first, removing one CR before the LF, growing the buffer for long
// lines and recognising end of file (also a line holding only Ctrl+Z).
#pragma once

#include "runtime/status.h"

namespace omnidir {

struct unit_block;

// Capacity of an input unit's record buffer when it is connected.
constexpr std::size_t k_input_buffer_start = 1030;

// Chooses, once, at the connection of u, how its records are read: standard input from a regular
// file in blocks with the shared offset put back, from a pipe by peeking at what waits, from
// anything else that may be shared one byte per read; the console and named files in whole
// buffers. Either way no byte beyond the record's line end is taken from a shared input.
void choose_read_mode(unit_block& u);

// Something that can wait on another party ran: a write to a pipe, a terminal or a FIFO, an open
// that waits for a FIFO's other end. Another reader of a standard input pipe may have taken
// bytes meanwhile, so the next read from the pipe first checks that what it last saw still waits
// there. Reads that follow each other without such a wait make no such check.
void note_wait_outside_reads();

// Makes the next record current: position..record_end, without its terminator. Returns ok, or
// end_of_file, read_error, input_record_too_long or write_error. The caller counts the record.
status for__get_su(unit_block& u);

// Moves the file pointer of standard input back over bytes read ahead and not used, so that the
// unread input stays with the parent's shared file offset. Returns the error, or 0.
int give_back_read_ahead(unit_block& u);

} // namespace omnidir
