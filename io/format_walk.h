// The walk of a format plan, which every formatted statement takes, whichever its direction and
// however its plan was made: the steps taken in order, groups repeated, the format ended or
// reverted by the descriptor's next pair, and the list items taken for the fields. What a step
// does to the record is the direction's: a write statement places literals and fields and
// writes records, a read statement takes records and cuts fields from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/format_state.h"
#include "runtime/item_descriptor.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

// A direction gives the walk:
//   status literal(const char* text, std::size_t length)  a literal met
//   status next_record()        at a record break, and at a reversion
//   void suppress_advance()
//   bool quick_field(const plan_step&, descriptor_cursor&, status&)  a field whose list item
//                               the direction takes itself (false: the walk decodes the item)
//   status field(const list_item&, format_state&)  a field, its code and operands in the state
//   status end(control_block&)  the statement's end, the list having ended
//   status fail(status)         the statement's failure, reported
//   status resume(control_block&, descriptor_cursor)  the walk again from the position stored
//
// While a transfer runs the position (current, item, repeat and the data-item mark) is kept in
// the walk, out of the unit block, which every byte placed in the record could otherwise
// overwrite as far as the compiler knows; store() puts it back before the transfer returns.
template <typename Direction>
struct format_walk {
    control_block& cb;
    Direction& dir;
    format_state& f;
    descriptor_cursor dc;
    const plan_step* steps;
    std::size_t current;
    std::size_t item;
    std::int32_t repeat;
    bool data_item_met;

    format_walk(control_block& c, Direction& d, format_state& state, descriptor_cursor cursor)
        : cb(c), dir(d), f(state), dc(cursor), steps(state.steps), current(state.current),
          item(state.item), repeat(state.repeat), data_item_met(state.data_item_met) {}

    // The position of a statement that begins: before the plan's first step, as the format
    // state's begin() leaves it, known here without reading it back.
    void start() {
        current = item = 0;
        repeat = 0;
        data_item_met = false;
    }

    [[gnu::always_inline]] void store() const {
        f.current = current;
        f.item = item;
        f.repeat = repeat;
        f.data_item_met = data_item_met;
    }

    // The next step: the current one again while its repeat count lasts (a step held over among
    // them), else the next one.
    [[gnu::always_inline]] const plan_step& take() {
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

    // Holds the step over to the next transfer call, which takes it again at once.
    void hold() { repeat = repeat == 0 ? 2 : repeat + 1; }

    // At a colon, the format end or a field: the list's end ends the statement, a more-calls pair
    // holds the step for the next call (true, with the statement's status in `result`); with
    // items left the walk goes on.
    [[gnu::always_inline]] bool paused(status& result) {
        const std::uint8_t next = next_pair_type(dc);
        if (next == data_type::end_of_list) {
            store();
            result = dir.end(cb);
            return true;
        }
        if (next == data_type::more_calls) {
            hold();
            store();
            result = status::ok;
            return true;
        }
        return false;
    }

    // Acts on the step just taken; true when the statement has returned, with `result`. A
    // repeat or a hold that takes a stop again does again what taking it did, which changes
    // nothing: no other step has run in between to clear the data-item mark or move the walk.
    [[gnu::always_inline]] bool act(const plan_step& s, status& result) {
        status st = status::ok;
        switch (s.cls) {
        case item_class::literal:
            st = dir.literal(reinterpret_cast<const char*>(f.list + s.text), s.length);
            break;
        case item_class::record_break:
            st = dir.next_record();
            break;
        case item_class::suppress_advance:
            dir.suppress_advance();
            break;
        case item_class::format_end:
            // Back to the reversion point at once, so that with items left the walk simply goes
            // on from there.
            f.depth = 0;
            current = f.reversion != 0 ? f.reversion - 1 : 0;
            [[fallthrough]];
        case item_class::colon:
            if (paused(result))
                return true;
            if (s.cls == item_class::colon)
                break;
            // Items are left at the format end: a format without a data item would loop forever.
            if (!data_item_met) {
                st = status::infinite_format_loop;
                break;
            }
            data_item_met = false;
            st = dir.next_record();
            break;
        case item_class::data: {
            data_item_met = true;
            if (dir.quick_field(s, dc, st))
                break;
            // The format stops at the first field that has no list item.
            if (paused(result))
                return true;
            // Decoded through a copy of the cursor, whose address the call takes: the walk's own
            // fields stay where the compiler keeps them.
            list_item it;
            descriptor_cursor c = dc;
            st = for__desc_ret_item(c, it);
            dc = c;
            if (failed(st))
                break;
            f.code = s.code;
            f.w = s.w;
            f.d = s.d;
            f.e = s.e;
            st = dir.field(it, f);
            break;
        }
        default:
            st = pass(s);
            break;
        }
        if (failed(st)) [[unlikely]] {
            store();
            result = dir.fail(st);
            return true;
        }
        return false;
    }

    // A step taken in passing: a group, a mode, positioning, a format start inside the list, or
    // the failure of an item that cannot be interpreted.
    status pass(const plan_step& s) {
        switch (s.cls) {
        case item_class::format_start:
            f.depth = 0;
            data_item_met = false;
            return status::ok;
        case item_class::group_start:
            if (f.depth >= k_max_group_depth)
                return status::format_syntax;
            if (f.depth == 0)
                f.reversion = item + 1;
            f.groups[static_cast<std::size_t>(f.depth)] = {s.count, current};
            ++f.depth;
            return status::ok;
        case item_class::group_end: {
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
        case item_class::sign_mode:
            f.plus_sign = s.flag;
            return status::ok;
        case item_class::blank_mode:
            f.blanks_are_zeros = s.flag;
            return status::ok;
        case item_class::scale_factor:
            f.scale = s.count;
            return status::ok;
        case item_class::position:
            // Tab and skip positioning: no list of this system uses them.
            return status::ok;
        default:
            return s.failure;
        }
    }

    // The walk from where it stands to the statement's return.
    [[gnu::always_inline]] status run() {
        for (;;) {
            if (status r; act(take(), r))
                return r;
        }
    }
};

// The walk of a plan known when the program is built, from its start: step I and those after it
// are acted on where the compiler knows them, up to a step that repeats or moves the walk (a
// group's end, the format end), after which the walk goes on from the position it stores. The
// walk stands just after step I - 1.
template <const format_plan& Plan, std::size_t I = 0, typename Walk>
[[gnu::always_inline]] inline status walk_planned(Walk& w) {
    constexpr plan_step s = Plan.steps[I];
    if constexpr (s.repeat > 1 || s.cls == item_class::group_end) {
        w.store();
        return w.dir.resume(w.cb, w.dc);
    } else {
        w.item = I;
        w.repeat = s.repeat;
        w.current = I + 1;
        if (status r; w.act(s, r))
            return r;
        if constexpr (s.cls == item_class::format_end || I + 1 == Plan.count) {
            w.store();
            return w.dir.resume(w.cb, w.dc);
        } else {
            return walk_planned<Plan, I + 1>(w);
        }
    }
}

} // namespace omnidir
