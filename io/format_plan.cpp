// Plans of lists given as bytes.
#include "io/format_plan.h"

#include <cstdint>
#include <new>

namespace omnidir {

status plan_list(const std::uint8_t* list, std::vector<plan_step>& room, format_plan& plan) {
    // The list's bytes end at its format end, where the plan ends: the plan reads no further.
    constexpr std::size_t k_to_the_format_end = SIZE_MAX;
    const plan_extent x = plan_into(list, k_to_the_format_end, nullptr, 0);
    if (!x.complete)
        return status::format_syntax;
    try {
        room.resize(x.steps);
    } catch (const std::bad_alloc&) {
        return status::insufficient_memory;
    }
    plan_into(list, k_to_the_format_end, room.data(), room.size());
    plan = {list, room.data(), room.size()};
    return status::ok;
}

} // namespace omnidir
