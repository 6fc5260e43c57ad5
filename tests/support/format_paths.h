// The entries of a formatted output statement: the list given as its bytes (made into a plan when
// the statement begins), a plan made from them before (io/format_plan.h), or, for the dialog's
// own lists, the statement of the plan made when the program is built
// (for_write_seq_fmt<plan_of<...>>). The format and statement tests run on them all, and the
// format fuzz target holds them to the same results. Header-only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog/format_lists.h"
#include "io/format_plan.h"
#include "io/output/write_statement.h"

namespace omnidir::fake {

enum class format_path : std::uint8_t { bytes, plan, compiled };

inline std::string path_name(format_path p) {
    switch (p) {
    case format_path::bytes:
        return "bytes";
    case format_path::plan:
        return "plan";
    case format_path::compiled:
        return "compiled";
    }
    return "unknown";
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

template <const auto& List>
bool is_list(const std::uint8_t* list, std::size_t size) {
    return size == List.size() && std::equal(List.begin(), List.end(), list);
}

// Whether the bytes are one of the dialog's lists, which the program writes with the plans made
// when it is built.
inline bool is_compiled_list(const std::uint8_t* list, std::size_t size) {
    using namespace dialog;
    return is_list<FMTOPN>(list, size) || is_list<FMTFIL>(list, size) ||
           is_list<FMTHDR>(list, size) || is_list<FMTASK>(list, size) ||
           is_list<FMTECH>(list, size) || is_list<FMTRES>(list, size);
}

// The begin call of the statement of the dialog's list with the same bytes, on its plan made when
// the program is built; false in `found` (and nothing done) for any other list.
inline status begin_compiled(control_block& cb, std::int32_t unit, std::uint32_t flags,
                             const std::uint8_t* descriptor, const arg_slot* args,
                             const std::uint8_t* list, std::size_t size, bool& found) {
    using namespace dialog;
    found = true;
    if (is_list<FMTOPN>(list, size))
        return for_write_seq_fmt<plan_of<FMTOPN>>(cb, unit, flags, descriptor, args);
    if (is_list<FMTFIL>(list, size))
        return for_write_seq_fmt<plan_of<FMTFIL>>(cb, unit, flags, descriptor, args);
    if (is_list<FMTHDR>(list, size))
        return for_write_seq_fmt<plan_of<FMTHDR>>(cb, unit, flags, descriptor, args);
    if (is_list<FMTASK>(list, size))
        return for_write_seq_fmt<plan_of<FMTASK>>(cb, unit, flags, descriptor, args);
    if (is_list<FMTECH>(list, size))
        return for_write_seq_fmt<plan_of<FMTECH>>(cb, unit, flags, descriptor, args);
    if (is_list<FMTRES>(list, size))
        return for_write_seq_fmt<plan_of<FMTRES>>(cb, unit, flags, descriptor, args);
    found = false;
    return status::ok;
}

// The begin call of a formatted write on the path: on the plan path the list's plan, which must
// exist, is made into `plan` first and has to outlive the statement. On the compiled path a list
// that is none of the dialog's goes the plan path's way. The byte path passes the list alone.
inline status begin_write_on(format_path path, control_block& cb, std::int32_t unit,
                             std::uint32_t flags, const std::uint8_t* descriptor,
                             const arg_slot* args, const std::uint8_t* list, std::size_t size,
                             run_time_plan& plan) {
    if (path == format_path::bytes)
        return for_write_seq_fmt(cb, unit, flags, descriptor, args, list);
    if (path == format_path::compiled) {
        bool found = false;
        const status s = begin_compiled(cb, unit, flags, descriptor, args, list, size, found);
        if (found)
            return s;
    }
    if (!make_plan(list, size, plan))
        return status::internal_consistency;
    return for_write_seq_fmt(cb, unit, flags, descriptor, args, plan.plan);
}

} // namespace omnidir::fake
