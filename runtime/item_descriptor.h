// Item descriptors and item argument blocks: how a statement's caller describes the values it
// transfers. A descriptor is a string of (data type, transfer mode) byte pairs ended by the
// end-of-list pair (1) or the more-calls pair (2); the argument block is read slot by slot in
// step with it. Used by every statement.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "runtime/status.h"

namespace omnidir {

namespace data_type {
constexpr std::uint8_t end_of_list = 1;
constexpr std::uint8_t more_calls = 2;
constexpr std::uint8_t integer4 = 0x09;
constexpr std::uint8_t real4 = 0x1A;
constexpr std::uint8_t character = 0x38;
} // namespace data_type

namespace transfer_mode {
constexpr std::uint8_t by_value = 1;
constexpr std::uint8_t by_reference = 3;
constexpr std::uint8_t length_address = 4;
constexpr std::uint8_t elements = 5;
constexpr std::uint8_t length_address_element = 6;
constexpr std::uint8_t reference_alias = 10;
} // namespace transfer_mode

// One (data type, transfer mode) pair of a descriptor.
struct descriptor_pair {
    std::uint8_t type = 0;
    std::uint8_t mode = 0;
};
// The terminator pairs: this call's items are the statement's last, or more calls follow.
constexpr descriptor_pair list_ends{data_type::end_of_list, 0};
constexpr descriptor_pair more_calls_follow{data_type::more_calls, 0};

// A descriptor's bytes built at compile time from its pairs, the last of them a terminator,
// padded with zeros to whole 4-byte words as every descriptor of this system is laid out.
template <typename... Pairs>
constexpr auto item_descriptor(Pairs... pairs) {
    std::array<std::uint8_t, (2 * sizeof...(Pairs) + 3) / 4 * 4> bytes{};
    std::size_t i = 0;
    ((bytes[i] = pairs.type, bytes[i + 1] = pairs.mode, i += 2), ...);
    return bytes;
}

using arg_slot = std::uintptr_t;

// A by-value real occupies one slot, its bits in the low 32.
inline arg_slot value_slot(float v) {
    return std::bit_cast<std::uint32_t>(v);
}
inline arg_slot address_slot(const void* p) {
    return reinterpret_cast<arg_slot>(p);
}

struct descriptor_cursor {
    const std::uint8_t* pairs = nullptr;
    const arg_slot* args = nullptr;
};

struct list_item {
    std::uint8_t type = 0; // a data type code; end_of_list or more_calls at a terminator
    void* address = nullptr;
    std::size_t length = 0;
    std::size_t element_length = 0;
    std::uint32_t value_bits = 0; // a by-value item's bits
    bool by_value = false;

    bool terminator() const {
        return type == data_type::end_of_list || type == data_type::more_calls;
    }
};

// Decodes the next pair into `item` and advances both cursors; at a terminator pair it reports
// type 1 or 2 and leaves the cursors where they are.
status for__desc_ret_item(descriptor_cursor& c, list_item& item);

// The next pair when it is a single-precision real passed by value, the output statements' own
// item: its bits taken and both cursors advanced, as for__desc_ret_item takes it. False, with
// nothing taken, for any other pair.
inline bool take_real_value(descriptor_cursor& c, std::uint32_t& bits) {
    if (c.pairs[0] != data_type::real4 || c.pairs[1] != transfer_mode::by_value)
        return false;
    bits = static_cast<std::uint32_t>(c.args[0]);
    c.args += 1;
    c.pairs += 2;
    return true;
}

// The type of the next pair, without consuming it.
inline std::uint8_t next_pair_type(const descriptor_cursor& c) {
    return c.pairs[0];
}

} // namespace omnidir
