// The state of a list-directed read statement: the current value token, the repeat form in force
// and the scan flags. Lives in the unit block, zeroed at each statement; carried from one
// transfer call to the next, so a repeat form or a slash governs the later items too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/status.h"

namespace omnidir {

// Token flags.
namespace token {
constexpr std::uint32_t null_value = 1u << 0;
constexpr std::uint32_t logical = 1u << 1;
constexpr std::uint32_t numeric = 1u << 2;
constexpr std::uint32_t integer_form = 1u << 3;
constexpr std::uint32_t decimal_point = 1u << 4;
constexpr std::uint32_t quoted = 1u << 5;
constexpr std::uint32_t pair_open = 1u << 6;
constexpr std::uint32_t slash = 1u << 7;
constexpr std::uint32_t comma_seen = 1u << 8;
constexpr std::uint32_t new_record = 1u << 9;
constexpr std::uint32_t repeat_pending = 1u << 10;
constexpr std::uint32_t kinds = null_value | logical | numeric | integer_form | quoted | pair_open;
} // namespace token

constexpr std::size_t k_token_buffer_size = 2050;

struct list_read_state {
    std::int32_t repeat_count = 0;
    status st = status::ok;
    std::uint32_t flags = 0;
    // The current token: in the record buffer (offset), or in the token buffer for a quoted
    // string. Offsets, not pointers, because the record buffer may grow while a value is sought.
    bool token_in_buffer = false;
    std::size_t token_start = 0;
    std::size_t token_length = 0;
    std::vector<char> token_buffer; // quoted strings; kept while the unit is connected

    // A new statement's state: everything zeroed but the token buffer, which is the unit's for as
    // long as it is connected (one allocation, not one per statement).
    void restart() {
        repeat_count = 0;
        st = status::ok;
        flags = 0;
        token_in_buffer = false;
        token_start = 0;
        token_length = 0;
    }
};

} // namespace omnidir
