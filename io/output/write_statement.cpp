// Formatted sequential output statements.
#include "io/output/write_statement.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "io/format_interpreter.h"
#include "io/format_items.h"
#include "io/output/write_actions.h"
#include "numbers/fixed_field.h"
#include "runtime/diagnostics.h"
#include "runtime/line_feed_table.h"
#include "runtime/record_output.h"
#include "runtime/statement.h"
#include "runtime/unit_table.h"

namespace omnidir {
namespace {

using namespace write_actions;

// Default width of a real field given width 0: 15 plus the decimals.
constexpr int k_default_real_width = 15;
constexpr std::size_t k_scratch_field = 64;

status place_field(unit_block& u, const list_item& item, format_state& f) {
    if (f.w == 0) {
        // A zero width takes the type's default, rendered aside and trimmed of leading blanks.
        std::array<char, k_scratch_field> scratch{};
        format_state g = f;
        g.w = std::min<std::int32_t>(k_default_real_width + f.d,
                                     static_cast<std::int32_t>(scratch.size()));
        const status s = for__format_value(item, g, scratch.data());
        if (s != status::ok && s != status::output_conversion_error)
            return s;
        std::size_t b = 0;
        while (b < static_cast<std::size_t>(g.w) && scratch[b] == ' ')
            ++b;
        const std::size_t n = static_cast<std::size_t>(g.w) - b;
        if (auto gs = grow_record(u, n); failed(gs))
            return gs;
        std::memcpy(u.buffer.data() + u.position, scratch.data() + b, n);
        u.position += n;
        u.high_water = std::max(u.high_water, u.position);
        return s;
    }
    const auto w = static_cast<std::size_t>(f.w);
    if (auto s = grow_record(u, w); failed(s))
        return s;
    const status s = for__format_value(item, f, u.buffer.data() + u.position);
    if (s != status::ok && s != status::output_conversion_error)
        return s;
    u.position += w;
    u.high_water = std::max(u.high_water, u.position);
    return s;
}

// At the pair that ends a call: the list's end ends the statement, a more-calls pair holds the
// walk for the next call (true, with the statement's status in `result`); any other pair is the
// walk's to go on with.
[[gnu::always_inline]] inline bool paused_at_call_end(control_block& cb, unit_block& u,
                                                      plan_walk& walk, const descriptor_cursor& dc,
                                                      status& result) {
    const std::uint8_t next = next_pair_type(dc);
    if (next == data_type::end_of_list) {
        walk.store(u.fmt);
        result = end_statement(cb, u);
        return true;
    }
    if (next == data_type::more_calls) {
        walk.hold();
        walk.store(u.fmt);
        result = status::ok;
        return true;
    }
    return false;
}

// The transfer over the plan: the interpreter's walk and the statement's actions of
// for_write_seq_fmt_xmit below, step for step, with each item decoded when the plan was made.
// The walk's position is stored back in the format state before every return.
[[gnu::always_inline]] inline status transfer_planned(control_block& cb, unit_block& u,
                                                      descriptor_cursor dc) {
    format_state& f = u.fmt;
    plan_walk walk(f);
    for (;;) {
        const plan_step& step = walk.take();
        status s = status::ok;
        switch (step.op) {
        case plan_op::literal:
            s = place_text(u, reinterpret_cast<const char*>(f.list + step.text), step.length);
            break;
        case plan_op::record_break:
            s = write_record(u);
            break;
        case plan_op::suppress_advance:
            mark_pending(u);
            break;
        case plan_op::format_end:
            walk.met_end(f);
            [[fallthrough]];
        case plan_op::colon: {
            if (status r; paused_at_call_end(cb, u, walk, dc, r))
                return r;
            if (step.op == plan_op::colon)
                break;
            if (!walk.data_item_met) {
                s = status::infinite_format_loop;
                break;
            }
            walk.data_item_met = false;
            s = write_record(u);
            break;
        }
        case plan_op::data: {
            walk.data_item_met = true;
            std::uint32_t bits = 0;
            if (step.two_decimals && f.scale == 0 && !f.plus_sign && take_real_value(dc, bits)) {
                s = settle_field(u, place_two_decimals(u, bits, step.w));
                break;
            }
            if (status r; paused_at_call_end(cb, u, walk, dc, r))
                return r;
            list_item item;
            if (s = for__desc_ret_item(dc, item); failed(s))
                break;
            f.code = step.code;
            f.w = step.w;
            f.d = step.d;
            f.e = step.e;
            s = settle_field(u, place_field(u, item, f));
            break;
        }
        default:
            // Groups, modes, positioning; an item that fails.
            s = walk.pass(f, step);
            break;
        }
        if (failed(s)) {
            walk.store(f);
            return fail(u, s);
        }
    }
}

} // namespace

status for__format_value(const list_item& item, const format_state& f, char* dest) {
    const auto w = static_cast<std::size_t>(f.w);
    if (f.code == item_code::fixed) {
        if (item.type != data_type::real4)
            return status::format_type_mismatch;
        std::uint32_t bits = item.value_bits;
        if (!item.by_value)
            std::memcpy(&bits, item.address, sizeof bits);
        const field_status fs =
            cvt_ieee_s_to_text_ex(std::bit_cast<float>(bits), f.w, f.d, f.scale,
                                  k_fixed_point | (f.plus_sign ? k_plus_sign : 0u), dest);
        return fs == field_status::overflow ? status::output_conversion_error : status::ok;
    }
    if (f.code == item_code::character) {
        if (item.type != data_type::character)
            return status::format_type_mismatch;
        const char* src = static_cast<const char*>(item.address);
        const std::size_t n = item.length;
        if (w > n) {
            std::memset(dest, ' ', w - n);
            std::memcpy(dest + (w - n), src, n);
        } else {
            std::memcpy(dest, src, w);
        }
        return status::ok;
    }
    // Every other edit kind belongs to statements this system never makes.
    return status::format_type_mismatch;
}

status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const std::uint8_t* format) {
    unit_block* u = nullptr;
    if (auto s = begin_write(cb, unit, flags, format, nullptr, u); u == nullptr)
        return s;
    return for_write_seq_fmt_xmit(cb, descriptor, args);
}

status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const format_plan& plan) {
    unit_block* u = nullptr;
    if (auto s = begin_write(cb, unit, flags, plan.list, &plan, u); u == nullptr)
        return s;
    return transfer_planned(cb, *u, {descriptor, args});
}

status continue_planned(control_block& cb, unit_block& u, descriptor_cursor dc) {
    return transfer_planned(cb, u, dc);
}

status for_write_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                              const arg_slot* args) {
    if (cb.unit == nullptr)
        return status::ok;
    unit_block& u = *cb.unit;
    format_state& f = u.fmt;
    descriptor_cursor dc{descriptor, args};
    if (f.plan != nullptr)
        return transfer_planned(cb, u, dc);
    // At a record break and at a reversion the record so far is written, even when it is empty.
    const auto next_record = [&u] { return write_record(u); };
    for (;;) {
        list_item item;
        format_stop stop{};
        if (auto s = format_step(f, dc, item, stop, next_record); failed(s))
            return fail(u, s);
        switch (stop) {
        case format_stop::literal:
            if (auto s = place_text(u, f.literal, f.literal_length); failed(s))
                return fail(u, s);
            continue;
        case format_stop::suppress_advance:
            mark_pending(u);
            continue;
        case format_stop::more_calls:
            return status::ok;
        case format_stop::list_end:
            return end_statement(cb, u);
        case format_stop::data: {
            if (auto s = settle_field(u, place_field(u, item, f)); failed(s))
                return fail(u, s);
            continue;
        }
        }
    }
}

} // namespace omnidir
