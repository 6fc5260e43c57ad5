// Formatted sequential output statements: the begin call and the transfer calls that walk the
// format item list, place literals and fields into the record and hand records to record output.
#pragma once

#include <cstdint>

#include "io/format_plan.h"
#include "runtime/item_descriptor.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// Begins the statement on `unit` and transfers the items of the first descriptor.
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const std::uint8_t* format);

// The same statement walking the plan of its list (io/format_plan.h) instead of the list's bytes:
// the same records, statuses and calls, without decoding an item again.
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const format_plan& plan);

// Transfers the items of one more call; the call whose descriptor ends the list ends the
// statement.
status for_write_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                              const arg_slot* args);

// Renders one list item into exactly w characters at dest, for the data item the format state
// stands at: ok, the output conversion warning, or a mismatch.
status for__format_value(const list_item& item, const format_state& f, char* dest);

} // namespace omnidir
