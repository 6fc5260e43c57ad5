// Opening and closing units: the explicit open of a named file, the default connection of a unit
// on its first statement, and the close (at exit, with the console's owed line feed).
#pragma once

#include <array>
#include <cstdint>

#include "runtime/item_descriptor.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

enum class open_status : std::int32_t {
    old = 1,
    new_file = 2,
    scratch = 3,
    unknown = 4,
    replace = 5
};

namespace open_keyword {
constexpr std::uint8_t file = 13;
constexpr std::uint8_t name = 43;
constexpr std::uint8_t status = 26;
constexpr std::uint8_t first = 2;
constexpr std::uint8_t last = 71;
} // namespace open_keyword

// One entry of an open keyword list: how the keyword's value is passed, and the keyword.
struct open_keyword_entry {
    descriptor_pair value;
    std::uint8_t keyword = 0;
};

// An open keyword list built at compile time: its entries [type, mode, keyword, 0] in order,
// then the end entry [1, 0, 0, 0].
template <typename... Entries>
constexpr auto open_keyword_list(Entries... entries) {
    std::array<std::uint8_t, 4 * sizeof...(Entries) + 4> bytes{};
    std::size_t i = 0;
    ((bytes[i] = entries.value.type, bytes[i + 1] = entries.value.mode,
      bytes[i + 2] = entries.keyword, i += 4),
     ...);
    bytes[i] = list_ends.type;
    return bytes;
}

// The open statement. `keywords` is a byte string of 4-byte entries [type, mode, keyword, 0]
// ended by the pair (1, 0); `values` holds their values in entry order.
status for_open(control_block& cb, std::int32_t unit, std::uint32_t flags,
                const std::uint8_t* keywords, const arg_slot* values);

// Default connection on a unit's first statement: sequential, UNKNOWN, formatted.
status for__open_default(unit_block& u);

// Closes the unit with the default disposition (the file is kept).
status for__close_proc(unit_block& u, bool at_exit);

// Connects a block that is not in the unit table to the console by one of its names ("CONOUT$",
// "CONIN$"): the blank-name prompt's own output and input.
status connect_console_block(unit_block& u, const char* name, carriage_control cc);

// Frees the connection after a failed open and clears the block but for its number and links.
void discard_connection(unit_block& u);

} // namespace omnidir
