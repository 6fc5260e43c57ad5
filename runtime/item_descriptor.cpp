// Decoding of item descriptors.
#include "runtime/item_descriptor.h"

#include <array>

namespace omnidir {
namespace {

struct type_properties {
    bool valid;
    std::uint8_t size;  // bytes; 0 when the argument block gives the length
    std::uint8_t slots; // argument slots a by-value item takes
};

constexpr std::size_t k_type_codes = 64;

// Codes not set here keep valid = false from the value-initialisation, and the decoder answers
// them with internal_consistency.
constexpr std::array<type_properties, k_type_codes> make_type_table() {
    std::array<type_properties, k_type_codes> t{};
    t[data_type::end_of_list] = {true, 0, 0};
    t[data_type::more_calls] = {true, 0, 0};
    t[data_type::real4] = {true, 4, 1};
    t[data_type::character] = {true, 0, 2};
    return t;
}

constexpr auto k_types = make_type_table();

} // namespace

status for__desc_ret_item(descriptor_cursor& c, list_item& item) {
    const std::uint8_t type = c.pairs[0];
    const std::uint8_t mode = c.pairs[1];
    item = {};
    item.type = type;
    if (type == data_type::end_of_list || type == data_type::more_calls)
        return status::ok;
    // Must come before the table lookup: 63 is the last index, so a code of 64 or more would read
    // past the end.
    if (type >= k_type_codes)
        return status::invalid_argument;
    const type_properties& p = k_types[type];
    if (!p.valid)
        return status::internal_consistency;

    switch (mode) {
    case transfer_mode::by_value:
        item.by_value = true;
        // Takes the low 32 bits, where value_slot puts a float: 1.0f arrives as 0x3F800000.
        item.value_bits = static_cast<std::uint32_t>(c.args[0]);
        item.length = p.size;
        // One slot for a real4, two for a character; a wrong count would shift every later item's
        // arguments.
        c.args += p.slots;
        break;
    case transfer_mode::by_reference:
    case transfer_mode::reference_alias:
        item.address = reinterpret_cast<void*>(c.args[0]);
        item.length = p.size;
        c.args += 1;
        break;
    // The length comes from the caller, not the table: slots {80, p} give length 80 and
    // element_length 80 at address p.
    case transfer_mode::length_address:
        item.length = c.args[0];
        item.address = reinterpret_cast<void*>(c.args[1]);
        item.element_length = item.length;
        c.args += 2;
        break;
    case transfer_mode::length_address_element:
        item.length = c.args[0];
        item.address = reinterpret_cast<void*>(c.args[1]);
        item.element_length = c.args[2];
        c.args += 3;
        break;
    case 2:
    case 9:
        return status::internal_consistency;
    default:
        // Element runs and array sections belong to statements this system never makes.
        return status::invalid_argument;
    }
    // Reached only after a successful decode: the error returns above leave both cursors on the
    // pair that failed.
    c.pairs += 2;
    return status::ok;
}

} // namespace omnidir
