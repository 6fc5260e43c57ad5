// Formatted read statements as the dialog uses them: one record per statement, cut into
// character fields by the format item list, blank-padded where the line is short.
#pragma once

#include <cstdint>

#include "runtime/format_state.h"
#include "runtime/item_descriptor.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// Begins the statement: takes the unit and its next record, then transfers this call's items.
// The list, given as its bytes, is made into a plan once, when the statement begins.
status for_read_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                        const std::uint8_t* descriptor, const arg_slot* args,
                        const std::uint8_t* format);

// The same statement on a plan already made (io/format_plan.h), such as the plan of a list that
// is compile-time data (plan_of).
status for_read_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                        const std::uint8_t* descriptor, const arg_slot* args,
                        const format_plan& plan);

// Transfers the items of one more call; the call whose descriptor ends the list ends it.
status for_read_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                             const arg_slot* args);

} // namespace omnidir
