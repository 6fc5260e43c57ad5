// What a formatted write statement does to its unit and record: its start, the literals and
// fields placed, the records written and its end; the write direction of the format walk
// (io/format_walk.h), inline for the statements of plans known when the program is built.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "io/format_items.h"
#include "numbers/fixed_field.h"
#include "runtime/diagnostics.h"
#include "runtime/format_state.h"
#include "runtime/item_descriptor.h"
#include "runtime/line_feed_table.h"
#include "runtime/record_output.h"
#include "runtime/statement.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"
#include "runtime/unit_table.h"

namespace omnidir {

// Renders one list item into exactly w characters at dest, for the field the format state
// stands at: ok, the output conversion warning, or a mismatch.
status for__format_value(const list_item& item, const format_state& f, char* dest);

namespace write_actions {

inline void drop_read_ahead(unit_block& u) {
    u.read_ahead = 0;
    u.next_record = 0;
}

inline status place_text(unit_block& u, const char* text, std::size_t length) {
    if (auto s = grow_record(u, length); failed(s))
        return s;
    std::memcpy(u.buffer.data() + u.position, text, length);
    u.position += length;
    u.high_water = std::max(u.high_water, u.position);
    return status::ok;
}

inline status write_record(unit_block& u) {
    if (auto s = for__put_sf(u); failed(s))
        return s;
    u.record_count += 1;
    drop_read_ahead(u);
    return start_output_record(u);
}

inline status end_statement(control_block& cb, unit_block& u) {
    const bool pending = u.lf != nullptr && u.lf->pending && u.lf->pending_owner == &u;
    if (!pending) {
        if (auto s = for__put_sf(u); failed(s))
            return for__io_return(io_action::release, s, &u);
        u.record_count += 1;
    }
    if (u.fmt.deferred != status::ok)
        return for__io_return(io_action::release, u.fmt.deferred, &u);
    return release_statement(cb, u);
}

inline status fail(unit_block& u, status s) {
    return for__io_return(io_action::release, s, &u);
}

// The statement's start, whichever way its plan was made: the unit taken and checked, and a new
// record unless the unit's own prompt is pending. `ready` is the unit when the statement goes on
// to make its plan and walk it, null when it has ended with the status returned.
[[gnu::always_inline]] inline status begin_write(control_block& cb, std::int32_t unit,
                                                 std::uint32_t flags, unit_block*& ready) {
    ready = nullptr;
    unit_block* u = nullptr;
    if (auto s = take_unit_for_statement(cb, unit, flags, statement_kind::write_formatted, u);
        failed(s))
        return s;
    if (u->read_only)
        return fail(*u, status::write_to_readonly);
    if (u->direct)
        return fail(*u, status::sequential_io_to_direct);
    if (!u->formatted)
        return fail(*u, status::formatted_io_to_unformatted);
    ready = u;
    return status::ok;
}

// The rest of the start, the plan in hand: the format state cleared for it, the record.
[[gnu::always_inline]] inline status start_write(unit_block& u, const format_plan& plan) {
    u.fmt.begin(plan);
    const bool continuing = u.lf != nullptr && u.lf->pending && u.lf->pending_owner == &u;
    if (!continuing) {
        drop_read_ahead(u);
        if (auto s = start_output_record(u); failed(s))
            return s;
    }
    if (u.line_tracking() && u.lf != nullptr) {
        u.lf->pending = false;
        u.lf->pending_owner = nullptr;
    }
    return status::ok;
}

inline void mark_pending(unit_block& u) {
    // Outside pending-record mode the mark has no effect on the record: no statement of this
    // system makes such a record.
    if (u.pending_record_mode() && u.lf != nullptr) {
        u.lf->pending = true;
        u.lf->pending_owner = &u;
    }
}

// A rendering's outcome: the output conversion error is kept for the statement's end (unless
// the flags word asks for no report); any other failure ends the statement.
inline status settle_field(unit_block& u, status s) {
    if (s == status::output_conversion_error) {
        if ((u.statement_flags & flag_bit::no_conversion_report) == 0)
            u.fmt.deferred = s;
        return status::ok;
    }
    return s;
}

// A fixed field of width w > 0 given a real by value, rendered into the record as
// for__format_value renders it.
[[gnu::always_inline]] inline status place_real(unit_block& u, std::uint32_t bits, std::int32_t w,
                                                std::int32_t d) {
    const auto n = static_cast<std::size_t>(w);
    if (auto s = grow_record(u, n); failed(s))
        return s;
    const field_status fs = cvt_ieee_s_to_text_ex(
        std::bit_cast<float>(bits), w, d, u.fmt.scale,
        k_fixed_point | (u.fmt.plus_sign ? k_plus_sign : 0u), u.buffer.data() + u.position);
    u.position += n;
    u.high_water = std::max(u.high_water, u.position);
    return fs == field_status::overflow ? status::output_conversion_error : status::ok;
}

// Any field, of any width (write_statement.cpp).
status place_field(unit_block& u, const list_item& item, format_state& f);

// The walk again from the position stored in the unit's format state (write_statement.cpp).
status continue_write(control_block& cb, unit_block& u, descriptor_cursor dc);

// The write direction of the format walk.
struct direction {
    unit_block& u;

    status literal(const char* text, std::size_t length) { return place_text(u, text, length); }
    status next_record() { return write_record(u); }
    void suppress_advance() { mark_pending(u); }
    // The output statements' own item, a real by value, met by a fixed field: taken and rendered
    // without decoding its pair.
    bool quick_field(const plan_step& s, descriptor_cursor& dc, status& st) {
        std::uint32_t bits = 0;
        if (s.code != item_code::fixed || s.w <= 0 || !take_real_value(dc, bits))
            return false;
        st = settle_field(u, place_real(u, bits, s.w, s.d));
        return true;
    }
    status field(const list_item& item, format_state& f) {
        return settle_field(u, place_field(u, item, f));
    }
    status end(control_block& cb) { return end_statement(cb, u); }
    status fail(status s) { return write_actions::fail(u, s); }
    status resume(control_block& cb, descriptor_cursor dc) { return continue_write(cb, u, dc); }
};

} // namespace write_actions
} // namespace omnidir
