// A format item list's plan, the steps a formatted statement walks, and the state of the walk
// while a statement runs. The state lives in the unit block and is cleared when a statement
// begins. Plans are made by io/format_plan.h and walked by io/format_walk.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/status.h"

namespace omnidir {

// An item's class: what the walk does when it gets there. `invalid` is the class of the codes
// that are no item, and of a step that cannot be interpreted: the walk fails there.
enum class item_class : std::uint8_t {
    invalid = 0,
    format_start,
    format_end,
    literal,
    record_break,
    suppress_advance,
    colon,
    group_start,
    group_end,
    sign_mode,
    blank_mode,
    scale_factor,
    position,
    data,
};

// Whether the walk stops at an item of the class for the statement to act on; the others are
// taken in passing.
constexpr bool is_stop(item_class cls) {
    switch (cls) {
    case item_class::format_end:
    case item_class::literal:
    case item_class::record_break:
    case item_class::suppress_advance:
    case item_class::colon:
    case item_class::data:
        return true;
    default:
        return false;
    }
}

// One item of a list, decoded: its class and its operands.
struct plan_step {
    item_class cls = item_class::invalid;
    std::uint8_t code = 0;
    bool flag = false;           // sign mode: a plus sign; blank mode: blanks read as zeros
    std::uint8_t d = 0;          // a field's decimals
    std::uint8_t e = 0;          // a field's exponent width
    std::int32_t repeat = 0;     // a stop's repeat count (0 for a step taken in passing)
    std::int32_t w = 0;          // a field's width
    std::uint16_t length = 0;    // literal: length of the text
    std::uint32_t text = 0;      // literal: offset of the text in the list
    std::int32_t count = 0;      // group start: repetitions (at least 1); scale factor: the factor
    status failure = status::ok; // the status of a step that cannot be interpreted
};

// A list and its steps. Step 0 is the item after the list's format start; the steps are the
// items in the order of the list, up to its first format end (or the first item that fails).
struct format_plan {
    const std::uint8_t* list = nullptr;
    const plan_step* steps = nullptr;
    std::size_t count = 0;
};

constexpr int k_max_group_depth = 8;

struct group_level {
    int remaining;    // repetitions of the body still to run
    std::size_t body; // index of the first step of the body
};

struct format_state {
    const std::uint8_t* list = nullptr; // the format item list, starting with its format start
    const plan_step* steps = nullptr;   // its plan
    std::size_t current = 0;            // index of the next step to take
    std::size_t item = 0;               // index of the step last taken
    std::int32_t repeat = 0; // remaining repeats; also holds a step over to the next call
    status deferred = status::ok;
    std::uint8_t code = 0; // the code and operands of the field being rendered
    std::int32_t w = 0;
    std::int32_t d = 0;
    std::int32_t e = 0;
    std::int32_t scale = 0;
    int depth = 0;
    std::array<group_level, k_max_group_depth> groups{};
    std::size_t reversion = 0; // index + 1 of the last group started at depth 0; 0 when none
    bool data_item_met = false;
    bool plus_sign = false;
    bool blanks_are_zeros = false;
    // The steps of a list given as bytes, made when its statement begins; the room is kept for
    // the unit's next such statement.
    std::vector<plan_step> made;

    // The state of a statement that begins to walk `plan`: every field as constructed (a field
    // added above belongs here too), save the group levels, which are not cleared (a level is
    // only read below `depth`, 0 now, and is written when its group starts), the field's code
    // and operands, which are set before a field reads them, and the room of `made`.
    void begin(const format_plan& plan) {
        list = plan.list;
        steps = plan.steps;
        current = item = 0;
        repeat = 0;
        deferred = status::ok;
        scale = 0;
        depth = 0;
        reversion = 0;
        data_item_met = plus_sign = blanks_are_zeros = false;
    }
};

} // namespace omnidir
