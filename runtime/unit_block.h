// The unit block: everything the run-time knows about one numbered input/output connection, and
// the statement protocol's shared types (control block, flags word, statement kinds). Owned by
// the unit table; read and written by every input/output routine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os.h"
#include "runtime/format_state.h"
#include "runtime/list_read_state.h"
#include "runtime/record_buffer.h"

namespace omnidir {

struct unit_block;
struct line_feed_entry;

// Two words per statement in progress: word 0 is zeroed by the caller, word 1 holds the unit
// block while the statement runs.
struct control_block {
    std::uint32_t word0 = 0;
    unit_block* unit = nullptr;
};

// The 32-bit option word passed with every statement.
namespace flag_bit {
constexpr std::uint32_t status_return = 1u << 0;
constexpr std::uint32_t second_error_option = 1u << 1;
constexpr std::uint32_t runtime_format = 1u << 3;
constexpr std::uint32_t connect_bit7 = 1u << 7;
constexpr std::uint32_t line_tracking = 1u << 18;
constexpr std::uint32_t extra_arguments = 1u << 19;
constexpr std::uint32_t option22 = 1u << 22;
constexpr std::uint32_t option23 = 1u << 23;
constexpr std::uint32_t type_substitution = 1u << 24;
constexpr std::uint32_t no_conversion_report = 1u << 25; // also: names used literally (open)
constexpr std::uint32_t connect_bit26 = 1u << 26;
constexpr std::uint32_t pending_record_mode = 1u << 27; // also: compatibility option (open)
constexpr std::uint32_t connect_bit28 = 1u << 28;
constexpr std::uint32_t connect_bit29 = 1u << 29;
constexpr std::uint32_t option_word_follows = 1u << 31;
// Copied into the unit block at every statement.
constexpr std::uint32_t per_statement = status_return | second_error_option | option22 | option23 |
                                        type_substitution | no_conversion_report;
// Copied only by the statement that connects the unit.
constexpr std::uint32_t at_connect = connect_bit7 | line_tracking | connect_bit26 |
                                     pending_record_mode | connect_bit28 | connect_bit29;
} // namespace flag_bit

// The flags word every statement of the dialog passes.
constexpr std::uint32_t k_dialog_flags = 0x7F84FF00;

// Kinds of statement that take a unit; the number matters to the pending-record check and to
// the handle a per-statement unit takes. The dialog's own kinds have names; the others, which
// only the library's other statements pass, are named by what taking a unit does with them.
enum class statement_kind : std::uint8_t {
    none = 0,
    close_at_exit = 1,
    name_prompt_output = 2,
    output_3 = 3,
    input_4 = 4, // leaves a pending record too
    open = 6,
    read = 7,
    deallocate = 22,
    recordless_23 = 23, // kinds that do not touch records: a pending record stays
    recordless_26 = 26,
    recordless_27 = 27,
    output_28 = 28,
    recordless_29 = 29,
    output_30 = 30,
    stop = 34,
    recordless_36 = 36,
    write_formatted = 38, // the highest kind
};

enum class carriage_control : std::uint8_t { undecided = 0, console = 1, list = 2, none = 3 };

enum class record_type : std::uint8_t {
    unset = 0,
    fixed = 1,
    variable = 2,
    segmented = 3,
    stream = 5,
    stream_lf = 6,
    stream_cr = 7,
};

// Room that console carriage control keeps in front of each record for line-control bytes.
constexpr std::size_t k_console_reserve = 5;
// Record length of a formatted unit connected with the defaults.
constexpr std::size_t k_default_record_length = 1024;

struct unit_block {
    std::int32_t number = 0;
    bool busy = false;
    control_block* holder = nullptr;
    statement_kind kind = statement_kind::none;

    // Connection.
    bool opened = false;
    bool named = false; // a name is stored (else reports show "Unknown" in quotation marks)
    std::string name;
    platform::handle h = platform::k_invalid_handle;
    bool standard_handle = false; // one of the process's standard handles: never closed
    bool disk_file = false;
    bool character_device = false;
    // A write may wait for another party: anything but a disk file and /dev/null.
    bool writes_may_wait = true;
    bool read_only = false;
    bool write_only = false;
    bool formatted = false;
    bool direct = false;
    bool keyed = false;
    int access_kind = 0;
    int device_code = -1;
    // A disk file this unit holds against other runs while it is connected (runtime/held_files.h).
    bool holds_file = false;
    platform::file_identity held_identity{};
    // A disk file this unit reads, connected by name (unit 5 by FORT5): no writing connection of
    // the run may replace it while it is connected.
    bool reads_file = false;
    platform::file_identity read_identity{};
    record_type rtype = record_type::unset;
    carriage_control cc = carriage_control::undecided;

    // Options copied from statement flags words.
    std::uint32_t statement_flags = 0; // the flags word of the statement in progress
    std::uint32_t connect_flags = 0;   // the connect-time bits, from the connecting statement
    bool compatibility = false;
    bool specific_open_messages = false;
    bool blank_name_substitution = false;
    bool names_literal = false;
    bool pad = false;
    bool per_statement_handle = false;
    bool whole_buffer_reads = false;
    bool extendable = false;
    bool truncate_after_write = false;
    bool closing_at_exit = false;

    // Statement-time marks.
    bool record_in_buffer = false;

    // The record buffer. For output: the record runs from record_start to high_water and is
    // being filled at position; record_end is where it must grow. For input: the record runs
    // from position to record_end; read_ahead bytes beyond its terminator start at next_record.
    record_buffer buffer;
    std::size_t position = 0;
    std::size_t record_end = 0;
    std::size_t record_start = 0;
    std::size_t high_water = 0;
    std::size_t next_record = 0;
    std::size_t read_ahead = 0;
    std::size_t record_length = 0;           // working record length
    std::size_t connected_record_length = 0; // record length as connected
    std::int32_t record_count = 0;
    std::size_t pad_count = 0;
    // Standard input from a regular file is read in blocks; the shared file offset is kept at
    // the end of the last record taken, as reading it byte by byte would leave it.
    bool block_reads = false;
    // Standard input from a pipe is peeked at, so that one read takes a whole line and no more.
    bool peek_reads = false;

    int last_os_error = 0;
    line_feed_entry* lf = nullptr;

    format_state fmt;
    list_read_state lis;

    bool status_return() const { return (statement_flags & flag_bit::status_return) != 0; }
    bool pending_record_mode() const {
        return (statement_flags & flag_bit::pending_record_mode) != 0;
    }
    bool line_tracking() const { return (connect_flags & flag_bit::line_tracking) != 0; }
};

} // namespace omnidir
