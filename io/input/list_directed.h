// List-directed (free-form) read statements for real items: values separated by blanks, tabs,
// commas or line ends, null values, repeat forms, the slash, logical and quoted tokens and
// parenthesised pairs, read over as many lines as the items need.
#pragma once

#include <cstdint>

#include "runtime/item_descriptor.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// Begins the statement: takes the unit and its next record, then transfers this call's items.
status for_read_seq_lis(control_block& cb, std::int32_t unit, std::uint32_t flags,
                        const std::uint8_t* descriptor, const arg_slot* args);

// Transfers the items of one more call; the call whose descriptor ends the list ends it.
status for_read_seq_lis_xmit(control_block& cb, const std::uint8_t* descriptor,
                             const arg_slot* args);

// Passes over the rest of a parenthesised pair after its real part was stored.
void for__swallow_imaginary_part(unit_block& u);

} // namespace omnidir
