// A format item list decoded once into the steps a statement walks (runtime/format_state.h):
// each item's class and operands resolved, so that no walk decodes an item again. Made at compile
// time for the lists that are compile-time data (plan_of), when its statement begins for a list
// given as bytes (plan_list).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/format_items.h"
#include "runtime/format_state.h"
#include "runtime/status.h"

namespace omnidir {

struct plan_extent {
    std::size_t steps = 0;
    // False when the list does not begin with a format start, or has no format end (or item that
    // fails) inside its `size` bytes, or has more steps than the room given.
    bool complete = false;
};

// Decodes the `size` bytes of `list` into steps at `out` (room for `room`; null to count them
// only), up to its first format end or the first item that fails, beyond which no walk goes.
constexpr plan_extent plan_into(const std::uint8_t* list, std::size_t size, plan_step* out,
                                std::size_t room) {
    plan_extent x;
    if (size < 4 || properties_of(list[0]).cls != item_class::format_start)
        return x;
    std::size_t offset = 4;
    for (;;) {
        if (size - offset < 4)
            return x;
        std::size_t item_size = 0;
        const plan_step s = decode_item(list, offset, item_size);
        if (failed(s.failure)) {
            // The item fails however much of it the list holds.
        } else if (size - offset < item_size) {
            return x;
        }
        if (out != nullptr) {
            if (x.steps == room)
                return x;
            out[x.steps] = s;
        }
        ++x.steps;
        if (failed(s.failure) || s.cls == item_class::format_end) {
            x.complete = true;
            return x;
        }
        offset += item_size;
    }
}

// The plan of a list that is compile-time data, built with it: plan_of<FMTECH>.
template <const auto& List>
struct planned_list {
    static constexpr plan_extent extent = plan_into(List.data(), List.size(), nullptr, 0);
    static_assert(extent.complete, "a planned list ends with a format end");
    static constexpr std::array<plan_step, extent.steps> steps = [] {
        std::array<plan_step, extent.steps> s{};
        plan_into(List.data(), List.size(), s.data(), s.size());
        return s;
    }();
    static constexpr format_plan plan{List.data(), steps.data(), steps.size()};
};
template <const auto& List>
inline constexpr const format_plan& plan_of = planned_list<List>::plan;

// The plan of a list given as its bytes, which end at its format end, made into `room`: a syntax
// error when the list does not begin with a format start, and a want of memory when the room
// cannot hold its steps.
status plan_list(const std::uint8_t* list, std::vector<plan_step>& room, format_plan& plan);

} // namespace omnidir
