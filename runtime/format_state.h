// The state of a formatted statement while it walks its format item list. Lives in the unit
// block; cleared when a statement begins. Used by the format interpreter and both statements.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/status.h"

namespace omnidir {

// What the interpreter stopped at, and so what the statement has to do next.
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

constexpr int k_max_group_depth = 8;

struct format_plan;

struct group_level {
    int remaining;    // repetitions of the body still to run
    std::size_t body; // offset of the first item of the body
};

struct format_state {
    const std::uint8_t* list = nullptr; // the format item list, starting with its format start item
    std::size_t current = 0;            // offset of the next item to interpret
    std::size_t item = 0;               // offset of the item last interpreted
    std::int32_t repeat = 0; // remaining repeats; also holds an item over to the next call
    status deferred = status::ok;
    std::uint8_t code = 0; // code of the item last interpreted
    std::int32_t w = 0;
    std::int32_t d = 0;
    std::int32_t e = 0;
    std::int32_t scale = 0;
    const char* literal = nullptr;
    std::size_t literal_length = 0;
    item_class cls = item_class::invalid;
    int depth = 0;
    std::array<group_level, k_max_group_depth> groups{};
    std::size_t reversion = 0; // offset of the last group started at depth 0; 0 when none
    bool data_item_met = false;
    bool plus_sign = false;
    bool blanks_are_zeros = false;
    // The list's plan when the statement walks one (io/format_plan.h): the positions above are
    // then step indexes. Null: the interpreter walks the list itself.
    const format_plan* plan = nullptr;

    // The state of a statement that begins to walk `format_list`: every field as constructed
    // (a field added above belongs here too), save the group levels, which are not cleared: a
    // level is only read below `depth`, 0 now, and is written when its group starts.
    void begin(const std::uint8_t* format_list) {
        list = format_list;
        current = item = 0;
        repeat = 0;
        deferred = status::ok;
        code = 0;
        w = d = e = scale = 0;
        literal = nullptr;
        literal_length = 0;
        cls = item_class::invalid;
        depth = 0;
        reversion = 0;
        data_item_met = plus_sign = blanks_are_zeros = false;
        plan = nullptr;
    }
    // The same for a statement that walks the plan of its list, which reads the list's position,
    // the modes and the deferred status only. The interpreter's own fields (the item's code and
    // operands, the literal, the class) are left as they are: the planned transfer sets the code
    // and operands before a field reads them, and never reads the others.
    void begin(const std::uint8_t* format_list, const format_plan& p) {
        list = format_list;
        current = item = 0;
        repeat = 0;
        deferred = status::ok;
        scale = 0;
        depth = 0;
        reversion = 0;
        data_item_met = plus_sign = blanks_are_zeros = false;
        plan = &p;
    }
};

} // namespace omnidir
