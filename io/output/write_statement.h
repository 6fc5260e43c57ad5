// Formatted sequential output statements: the begin call and the transfer calls that walk the
// format item list, place literals and fields into the record and hand records to record output.
#pragma once

#include <cstdint>

#include "runtime/item_descriptor.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// Begins the statement on `unit` and transfers the items of the first descriptor.
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const std::uint8_t* format);

// Transfers the items of one more call; the call whose descriptor ends the list ends the
// statement.
status for_write_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                              const arg_slot* args);

// Renders one list item into exactly w characters at dest, for the data item the format state
// stands at: ok, the output conversion warning, or a mismatch.
status for__format_value(const list_item& item, const format_state& f, char* dest);

// Applies the flags word at the start of a statement and connects the unit if it is new.
status begin_statement_on(unit_block& u, std::uint32_t flags);

// The start every statement shares: takes the unit for the statement's kind and readies it with
// begin_statement_on. On failure the report has been issued (or, with the status-return bit,
// the status is returned), `u` is null and the unit is not left taken.
status take_unit_for_statement(control_block& cb, std::int32_t unit, std::uint32_t flags,
                               statement_kind kind, unit_block*& u);

} // namespace omnidir
