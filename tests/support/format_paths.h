// The two ways a formatted output statement walks its format item list: the interpreter over
// the list's bytes, or the plan made from them once (io/format_plan.h). The format and statement
// tests run on both, and the format fuzz target holds them to the same results. Header-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/format_plan.h"
#include "io/output/write_statement.h"

namespace omnidir::fake {

enum class format_path : std::uint8_t { interpreter, plan };

inline std::string path_name(format_path p) {
    return p == format_path::interpreter ? "interpreter" : "plan";
}

// A plan made at run time, as a list that is not compile-time data has it.
struct run_time_plan {
    std::vector<plan_step> steps;
    format_plan plan;
};

// The plan of the `size` bytes of `list`; false when the list has none (plan_into).
inline bool make_plan(const std::uint8_t* list, std::size_t size, run_time_plan& out) {
    const plan_extent x = plan_into(list, size, nullptr, 0);
    if (!x.complete)
        return false;
    out.steps.assign(x.steps, plan_step{});
    if (!plan_into(list, size, out.steps.data(), out.steps.size()).complete)
        return false;
    out.plan = {list, out.steps.data(), out.steps.size()};
    return true;
}

// The begin call of a formatted write on the path: on the plan path the list's plan, which must
// exist, is made into `plan` first and has to outlive the statement.
inline status begin_write_on(format_path path, control_block& cb, std::int32_t unit,
                             std::uint32_t flags, const std::uint8_t* descriptor,
                             const arg_slot* args, const std::uint8_t* list, std::size_t size,
                             run_time_plan& plan) {
    if (path == format_path::interpreter)
        return for_write_seq_fmt(cb, unit, flags, descriptor, args, list);
    if (!make_plan(list, size, plan))
        return status::internal_consistency;
    return for_write_seq_fmt(cb, unit, flags, descriptor, args, plan.plan);
}

} // namespace omnidir::fake
