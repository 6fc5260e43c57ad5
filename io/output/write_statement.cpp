// Formatted sequential output statements.
#include "io/output/write_statement.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "io/format_items.h"
#include "io/format_plan.h"
#include "io/format_walk.h"
#include "io/output/write_actions.h"
#include "numbers/fixed_field.h"
#include "runtime/statement.h"

namespace omnidir {

using namespace write_actions;

namespace {

// Default width of a real field given width 0: 15 plus the decimals.
constexpr int k_default_real_width = 15;
// Room for a field of width 0 while it is rendered aside; it also caps the default width, so a
// field never outgrows the array.
constexpr std::size_t k_scratch_field = 64;

// The walk from the position stored in the unit's format state, with this call's items.
[[gnu::always_inline]] inline status walk_on(control_block& cb, unit_block& u,
                                             descriptor_cursor dc) {
    // The walk takes its position from u.fmt and its items from dc, so a later call can build a
    // new walk and go on where this one stopped.
    direction dir{u};
    format_walk<direction> walk(cb, dir, u.fmt, dc);
    return walk.run();
}

// The start, the plan in hand, and the walk with the first call's items.
[[gnu::always_inline]] inline status start_and_walk(control_block& cb, unit_block& u,
                                                    const format_plan& plan, descriptor_cursor dc) {
    // A failed start has not ended the statement yet, so it goes through fail, which releases the
    // unit.
    if (auto s = start_write(u, plan); failed(s))
        return fail(u, s);
    return walk_on(cb, u, dc);
}

} // namespace

namespace write_actions {

// Places one field at the record's position. A conversion error still puts its text in the record
// and is returned for settle_field to keep until the statement's end; any other failure returns
// before position and high_water move.
status place_field(unit_block& u, const list_item& item, format_state& f) {
    if (f.w == 0) {
        // A zero width takes the type's default, rendered aside and trimmed of leading blanks.
        // The state's width stands for the rendering only (a copy of the state would copy the
        // room of its plan).
        std::array<char, k_scratch_field> scratch{};
        // With d = 2 the width is 15 + 2 = 17; from d = 50 upward it stays at 64.
        const std::int32_t width = std::min<std::int32_t>(
            k_default_real_width + f.d, static_cast<std::int32_t>(scratch.size()));
        f.w = width;
        const status s = for__format_value(item, f, scratch.data());
        // Restored before any return, so that the state again says width 0 if the same field is
        // met once more.
        f.w = 0;
        if (s != status::ok && s != status::output_conversion_error)
            return s;
        std::size_t b = 0;
        // With width 17 and a text of "12.50", b stops at 12 and n is 5. The bound on b comes
        // first, so an all-blank field ends the loop with n = 0.
        while (b < static_cast<std::size_t>(width) && scratch[b] == ' ')
            ++b;
        const std::size_t n = static_cast<std::size_t>(width) - b;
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
    // The address is taken only after grow_record, which may move the buffer.
    const status s = for__format_value(item, f, u.buffer.data() + u.position);
    if (s != status::ok && s != status::output_conversion_error)
        return s;
    u.position += w;
    u.high_water = std::max(u.high_water, u.position);
    return s;
}

// Does not call start_write, which would clear the format state and lose the stored position.
status continue_write(control_block& cb, unit_block& u, descriptor_cursor dc) {
    return walk_on(cb, u, dc);
}

} // namespace write_actions

// Needs the final width in f.w: place_field replaces a zero width before calling, and dest must
// have room for f.w characters.
status for__format_value(const list_item& item, const format_state& f, char* dest) {
    const auto w = static_cast<std::size_t>(f.w);
    if (f.code == item_code::fixed) {
        if (item.type != data_type::real4)
            return status::format_type_mismatch;
        std::uint32_t bits = item.value_bits;
        // The item holds either the bits themselves or an address; memcpy reads them there without
        // asking for float alignment.
        if (!item.by_value)
            std::memcpy(&bits, item.address, sizeof bits);
        const field_status fs =
            cvt_ieee_s_to_text_ex(std::bit_cast<float>(bits), f.w, f.d, f.scale,
                                  k_fixed_point | (f.plus_sign ? k_plus_sign : 0u), dest);
        // NaN and infinity count as ok here, so only an overflow reaches settle_field as a
        // conversion error.
        return fs == field_status::overflow ? status::output_conversion_error : status::ok;
    }
    if (f.code == item_code::character) {
        if (item.type != data_type::character)
            return status::format_type_mismatch;
        const char* src = static_cast<const char*>(item.address);
        const std::size_t n = item.length;
        // Text is right-justified: "abc" in width 5 gives two blanks and "abc", in width 2 it
        // gives "ab".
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
    // The test is on u, not on s: begin_write leaves u null exactly when it has already ended the
    // statement, and s is then the result to hand back.
    if (auto s = begin_write(cb, unit, flags, u); u == nullptr)
        return s;
    format_plan plan;
    // The plan is made in room belonging to the unit's format state, so the unit must be taken
    // first, and a bad list must release it through fail.
    if (auto s = plan_list(format, u->fmt.made, plan); failed(s))
        return fail(*u, s);
    return start_and_walk(cb, *u, plan, {descriptor, args});
}

status for_write_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         const std::uint8_t* descriptor, const arg_slot* args,
                         const format_plan& plan) {
    unit_block* u = nullptr;
    if (auto s = begin_write(cb, unit, flags, u); u == nullptr)
        return s;
    return start_and_walk(cb, *u, plan, {descriptor, args});
}

// Goes on with the statement held in cb: no unit checks, plan or record start are repeated, and
// the walk resumes from u.fmt with the new items.
status for_write_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                              const arg_slot* args) {
    return continue_statement(cb, [&](unit_block& u) {
        return walk_on(cb, u, {descriptor, args});
    });
}

} // namespace omnidir
