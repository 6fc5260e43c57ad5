// Formatted sequential output statements: the begin call and the transfer calls that walk the
// plan of the format item list, place literals and fields into the record and hand records to
// record output.
#pragma once

#include <cstdint>

#include "io/format_plan.h"
#include "io/format_walk.h"
#include "io/output/write_actions.h"
#include "runtime/item_descriptor.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// Begins the statement on `unit` and transfers the items of the first descriptor. The list,
// given as its bytes, is made into a plan once, when the statement begins.
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const std::uint8_t* format);

// The same statement on a plan already made (io/format_plan.h).
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const format_plan& plan);

// The same statement on a plan known when the program is built (plan_of), walked where the
// compiler knows its steps (walk_planned).
template <const format_plan& Plan>
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args) {
    unit_block* u = nullptr;
    if (auto s = write_actions::begin_write(cb, unit, flags, u); u == nullptr)
        return s;
    if (auto s = write_actions::start_write(*u, Plan); failed(s))
        return write_actions::fail(*u, s);
    write_actions::direction dir{*u};
    format_walk<write_actions::direction> walk(cb, dir, u->fmt, {descriptor, args});
    walk.start();
    return walk_planned<Plan>(walk);
}

// Transfers the items of one more call; the call whose descriptor ends the list ends the
// statement.
status for_write_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                              const arg_slot* args);

} // namespace omnidir
