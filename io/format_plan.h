// A format item list decoded once into the steps a statement walks: each item's class and
// operands resolved (a literal's text, a field's width and decimals, a group's count), so that a
// statement that takes the same list again re-decodes nothing. Built at compile time for the
// dialog's own lists (plan_of), at run time for any other; walked by the output statement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/format_items.h"
#include "runtime/format_state.h"
#include "runtime/status.h"

namespace omnidir {

// What a step does: the stops of the walk first (up to data), then the items taken in passing.
enum class plan_op : std::uint8_t {
    literal,
    record_break,
    suppress_advance,
    colon,
    format_end,
    data,
    restart, // a format start met inside the list
    group_start,
    group_end,
    sign_mode,
    blank_mode,
    scale_factor,
    position,
    failure, // an item that cannot be interpreted: the walk fails when it gets there
};

struct plan_step {
    plan_op op = plan_op::failure;
    std::uint8_t code = 0;
    // A fixed field of width 7 or 8 with 2 decimals, which the fast field renders.
    bool two_decimals = false;
    bool flag = false;       // sign mode: a plus sign; blank mode: blanks read as zeros
    std::int32_t repeat = 0; // as the interpreter loads it, holding over included
    std::int32_t w = 0;
    std::uint8_t d = 0;
    std::uint8_t e = 0;
    std::uint16_t length = 0; // literal: length of the text
    std::uint32_t text = 0;   // literal: offset of the text in the list
    std::int32_t count = 0;   // group start: repetitions (at least 1); scale factor: the factor
    status failure = status::ok;
};

// A list and its steps. Step 0 is the item after the list's format start; the steps are the
// items in the order of the list, so that an item's offset and its step's index stand for each
// other in a group's body and the reversion point.
struct format_plan {
    const std::uint8_t* list = nullptr;
    const plan_step* steps = nullptr;
    std::size_t count = 0;
};

struct plan_extent {
    std::size_t steps = 0;
    // False when the list does not begin with a format start, or has no format end (or item that
    // fails) inside its `size` bytes, or has more steps than the room given.
    bool complete = false;
};

namespace plan_detail {

constexpr plan_op op_of(item_class cls) {
    switch (cls) {
    case item_class::literal:
        return plan_op::literal;
    case item_class::record_break:
        return plan_op::record_break;
    case item_class::suppress_advance:
        return plan_op::suppress_advance;
    case item_class::colon:
        return plan_op::colon;
    case item_class::format_end:
        return plan_op::format_end;
    case item_class::data:
        return plan_op::data;
    case item_class::format_start:
        return plan_op::restart;
    case item_class::group_start:
        return plan_op::group_start;
    case item_class::group_end:
        return plan_op::group_end;
    case item_class::sign_mode:
        return plan_op::sign_mode;
    case item_class::blank_mode:
        return plan_op::blank_mode;
    case item_class::scale_factor:
        return plan_op::scale_factor;
    case item_class::position:
        return plan_op::position;
    case item_class::invalid:
        break;
    }
    return plan_op::failure;
}

constexpr plan_step step_of(const decoded_item& it, std::size_t offset) {
    plan_step s;
    s.code = it.code;
    s.failure = it.failure;
    s.op = failed(it.failure) ? plan_op::failure : op_of(it.cls);
    // A step taken in passing leaves the repeat count to the next step, which sets it.
    s.repeat = s.op <= plan_op::data ? it.repeat : 0;
    s.w = it.w;
    s.d = static_cast<std::uint8_t>(it.d);
    s.e = static_cast<std::uint8_t>(it.e);
    switch (s.op) {
    case plan_op::literal:
        s.text = static_cast<std::uint32_t>(offset + 4);
        s.length = it.literal_length;
        break;
    case plan_op::data:
        s.two_decimals = it.code == item_code::fixed && it.d == 2 && (it.w == 7 || it.w == 8);
        break;
    case plan_op::group_start:
        s.count = it.count == 0 ? 1 : it.count;
        break;
    case plan_op::scale_factor:
        s.count = static_cast<std::int16_t>(it.count);
        break;
    case plan_op::sign_mode:
        s.flag = it.code == 0x3B;
        break;
    case plan_op::blank_mode:
        s.flag = it.code == 0x3E;
        break;
    default:
        break;
    }
    return s;
}

} // namespace plan_detail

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
        const decoded_item it = decode_item(list + offset);
        if (failed(it.failure)) {
            // The item fails however much of it the list holds.
        } else if (size - offset < it.size) {
            return x;
        }
        if (out != nullptr) {
            if (x.steps == room)
                return x;
            out[x.steps] = plan_detail::step_of(it, offset);
        }
        ++x.steps;
        if (failed(it.failure) || it.cls == item_class::format_end) {
            x.complete = true;
            return x;
        }
        offset += it.size;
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

// The planned walk. Its state lives in the format state, by step index: current and item are the
// indexes of the next and the last step interpreted, a group's body the index of its first step,
// and the reversion point its group's index plus one (0 for none, as in the interpreter). While a
// transfer runs, the position (current, item, repeat and the data-item mark) is kept here, out of
// the unit block, which every byte placed in the record could otherwise overwrite as far as the
// compiler knows; store() puts it back before the transfer returns.
struct plan_walk {
    const plan_step* steps;
    std::size_t current;
    std::size_t item;
    std::int32_t repeat;
    bool data_item_met;

    explicit plan_walk(const format_state& f)
        : steps(f.plan->steps), current(f.current), item(f.item), repeat(f.repeat),
          data_item_met(f.data_item_met) {}

    void store(format_state& f) const {
        f.current = current;
        f.item = item;
        f.repeat = repeat;
        f.data_item_met = data_item_met;
    }

    // The next step to act on: the current one again while its repeat count lasts (a step held
    // over among them), else the next one, which the caller then meets (`met_end`, the data-item
    // mark) or passes (`pass`) as its class asks.
    const plan_step& take() {
        if (repeat >= 2) {
            --repeat;
            return steps[item];
        }
        const plan_step& s = steps[current];
        item = current;
        repeat = s.repeat; // 0 for a step taken in passing
        ++current;
        return s;
    }

    // What the interpreter does at the format end: back to the reversion point now.
    // Subtle: a repeat or a hold that takes a stop again does again what meeting it did, which
    // changes nothing: no other step has run in between to clear the data-item mark or move the
    // current step.
    void met_end(format_state& f) {
        f.depth = 0;
        current = f.reversion != 0 ? f.reversion - 1 : 0;
    }

    // Advances to the next step that needs the statement, as the interpreter advances through
    // the list, taking groups, modes and positioning (kept in `f`) in passing. A failing item's
    // status is returned when the walk reaches it.
    status next(format_state& f, const plan_step*& step) {
        for (;;) {
            const plan_step& s = take();
            if (s.op <= plan_op::data) {
                if (s.op == plan_op::data)
                    data_item_met = true;
                else if (s.op == plan_op::format_end)
                    met_end(f);
                step = &s;
                return status::ok;
            }
            if (auto st = pass(f, s); failed(st))
                return st;
        }
    }

    // Holds the current step over to the next transfer call, as hold_item holds an item.
    void hold() { repeat = repeat == 0 ? 2 : repeat + 1; }

    // A step taken in passing: a group, a mode, positioning, a format start inside the list, or
    // the failure of an item that cannot be interpreted.
    status pass(format_state& f, const plan_step& s) {
        switch (s.op) {
        case plan_op::restart:
            f.depth = 0;
            data_item_met = false;
            return status::ok;
        case plan_op::group_start:
            if (f.depth >= k_max_group_depth)
                return status::format_syntax;
            if (f.depth == 0)
                f.reversion = item + 1;
            f.groups[static_cast<std::size_t>(f.depth)] = {s.count, current};
            ++f.depth;
            return status::ok;
        case plan_op::group_end: {
            if (f.depth == 0)
                return status::format_syntax;
            group_level& g = f.groups[static_cast<std::size_t>(f.depth - 1)];
            if (g.remaining <= 1) {
                --f.depth;
            } else {
                --g.remaining;
                current = g.body;
            }
            return status::ok;
        }
        case plan_op::sign_mode:
            f.plus_sign = s.flag;
            return status::ok;
        case plan_op::blank_mode:
            f.blanks_are_zeros = s.flag;
            return status::ok;
        case plan_op::scale_factor:
            f.scale = s.count;
            return status::ok;
        case plan_op::position:
            return status::ok;
        case plan_op::failure:
            return s.failure;
        default:
            return status::format_syntax;
        }
    }
};

// One step of the walk on the format state itself: for a caller that keeps no position of its own.
inline status next_planned_step(format_state& f, const plan_step*& step) {
    plan_walk w(f);
    const status s = w.next(f, step);
    w.store(f);
    return s;
}

} // namespace omnidir
