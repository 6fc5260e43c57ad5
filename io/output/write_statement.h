// Formatted sequential output statements: the begin call and the transfer calls that walk the
// format item list, place literals and fields into the record and hand records to record output.
#pragma once

#include <cstdint>

#include "io/format_plan.h"
#include "io/output/write_actions.h"
#include "runtime/item_descriptor.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// Begins the statement on `unit` and transfers the items of the first descriptor.
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const std::uint8_t* format);

// The same statement walking the plan of its list (io/format_plan.h) instead of the list's bytes:
// the same records, statuses and calls, without decoding an item again.
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const format_plan& plan);

// The same statement for a plan known when the program is built (plan_of): its steps up to the
// first that needs the walk are placed straight, each as the walk would act on it, and the walk
// takes over from there. The same records, statuses, calls and format state as the walk's.
template <const format_plan& Plan>
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args);

// Transfers the items of one more call; the call whose descriptor ends the list ends the
// statement.
status for_write_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                              const arg_slot* args);

// Renders one list item into exactly w characters at dest, for the data item the format state
// stands at: ok, the output conversion warning, or a mismatch.
status for__format_value(const list_item& item, const format_state& f, char* dest);

// Goes on with the planned walk from the position stored in the unit's format state, as the
// transfer of for_write_seq_fmt walks it.
status continue_planned(control_block& cb, unit_block& u, descriptor_cursor dc);

namespace write_actions {

// Whether a statement acts on the step straight, without the walk: a literal, a suppressed
// advance, a field of two decimals (each taken once) or the format end. A repeat, a group, a mode
// or any other field is left to the walk.
constexpr bool straight_step(const plan_step& s) {
    if (s.repeat > 1)
        return false;
    switch (s.op) {
    case plan_op::literal:
    case plan_op::suppress_advance:
    case plan_op::format_end:
        return true;
    case plan_op::data:
        return s.two_decimals;
    default:
        return false;
    }
}

inline void store_walk(format_state& f, std::size_t current, std::size_t item, std::int32_t repeat,
                       bool data_item_met) {
    f.current = current;
    f.item = item;
    f.repeat = repeat;
    f.data_item_met = data_item_met;
}

// The repeat count of a step held over to the next call (plan_walk::hold).
constexpr std::int32_t held(std::int32_t repeat) {
    return repeat == 0 ? 2 : repeat + 1;
}

// Step I of the plan and those after it, straight. Before step I the walk stands just after step
// I - 1 (at the start for step 0); `met` is its data-item mark. Subtle: the steps before I being
// straight ones, the statement has met no group, mode or scale factor, so the modes and the
// reversion point are still as the statement's start set them; and a step handed to the walk
// has done nothing yet, so the walk takes it afresh from the position before it.
template <const format_plan& Plan, std::size_t I>
[[gnu::always_inline]] inline status transfer_straight(control_block& cb, unit_block& u,
                                                       descriptor_cursor dc, bool met) {
    constexpr plan_step s = Plan.steps[I];
    constexpr std::size_t before_item = I == 0 ? 0 : I - 1;
    constexpr std::int32_t before_repeat = I == 0 ? 0 : Plan.steps[I - 1].repeat;
    format_state& f = u.fmt;
    if constexpr (!straight_step(s)) {
        store_walk(f, I, before_item, before_repeat, met);
        return continue_planned(cb, u, dc);
    } else if constexpr (s.op == plan_op::literal) {
        const char* text = reinterpret_cast<const char*>(Plan.list + s.text);
        if (auto st = place_text(u, text, s.length); failed(st)) {
            store_walk(f, I + 1, I, s.repeat, met);
            return fail(u, st);
        }
        return transfer_straight<Plan, I + 1>(cb, u, dc, met);
    } else if constexpr (s.op == plan_op::suppress_advance) {
        mark_pending(u);
        return transfer_straight<Plan, I + 1>(cb, u, dc, met);
    } else if constexpr (s.op == plan_op::data) {
        std::uint32_t bits = 0;
        if (take_real_value(dc, bits)) [[likely]] {
            if (auto st = settle_field(u, place_two_decimals(u, bits, s.w)); failed(st)) {
                store_walk(f, I + 1, I, s.repeat, true);
                return fail(u, st);
            }
            return transfer_straight<Plan, I + 1>(cb, u, dc, true);
        }
        const std::uint8_t next = next_pair_type(dc);
        if (next == data_type::end_of_list) {
            store_walk(f, I + 1, I, s.repeat, true);
            return end_statement(cb, u);
        }
        if (next == data_type::more_calls) {
            store_walk(f, I + 1, I, held(s.repeat), true);
            return status::ok;
        }
        store_walk(f, I, before_item, before_repeat, met);
        return continue_planned(cb, u, dc);
    } else {
        // The format end, met with no group started: the walk would go back to the list's start.
        const std::uint8_t next = next_pair_type(dc);
        if (next == data_type::end_of_list) {
            store_walk(f, 0, I, s.repeat, met);
            return end_statement(cb, u);
        }
        if (next == data_type::more_calls) {
            store_walk(f, 0, I, held(s.repeat), met);
            return status::ok;
        }
        store_walk(f, I, before_item, before_repeat, met);
        return continue_planned(cb, u, dc);
    }
}

} // namespace write_actions

template <const format_plan& Plan>
status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args) {
    unit_block* u = nullptr;
    if (auto s = write_actions::begin_write(cb, unit, flags, Plan.list, &Plan, u); u == nullptr)
        return s;
    return write_actions::transfer_straight<Plan, 0>(cb, *u, {descriptor, args}, false);
}

} // namespace omnidir
