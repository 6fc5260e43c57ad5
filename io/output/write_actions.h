// What a formatted write statement does to its unit and record, step by step: its start, the
// literals and fields placed, the records written and its end. Shared by the walks of
// write_statement.cpp and the statements of plans known when the program is built
// (write_statement.h), which must act alike to the byte.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "io/format_plan.h"
#include "numbers/fixed_field.h"
#include "runtime/diagnostics.h"
#include "runtime/item_descriptor.h"
#include "runtime/line_feed_table.h"
#include "runtime/record_output.h"
#include "runtime/statement.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"
#include "runtime/unit_table.h"

namespace omnidir::write_actions {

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
    cb.unit = nullptr;
    return for__release_lun(u);
}

inline status fail(unit_block& u, status s) {
    return for__io_return(io_action::release, s, &u);
}

// The statement's start, whichever way it walks its list: the unit taken and checked, the format
// state cleared, and a new record unless the unit's own prompt is pending. `ready` is the unit
// when the statement goes on to its transfer, null when it has ended with the status returned.
[[gnu::always_inline]] inline status begin_write(control_block& cb, std::int32_t unit,
                                                 std::uint32_t flags, const std::uint8_t* format,
                                                 const format_plan* plan, unit_block*& ready) {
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

    if (plan != nullptr)
        u->fmt.begin(format, *plan);
    else
        u->fmt.begin(format);
    const bool continuing = u->lf != nullptr && u->lf->pending && u->lf->pending_owner == u;
    if (!continuing) {
        drop_read_ahead(*u);
        if (auto s = start_output_record(*u); failed(s))
            return fail(*u, s);
    }
    if (u->line_tracking() && u->lf != nullptr) {
        u->lf->pending = false;
        u->lf->pending_owner = nullptr;
    }
    ready = u;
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

// The fixed field of width 7 or 8 with 2 decimals, scale 0 and no plus sign, rendered as
// for__format_value renders it: the fast field, else the exact one.
[[gnu::always_inline]] inline status place_two_decimals(unit_block& u, std::uint32_t bits,
                                                        std::int32_t w) {
    const auto n = static_cast<std::size_t>(w);
    if (auto s = grow_record(u, n); failed(s))
        return s;
    char* dest = u.buffer.data() + u.position;
    field_status fs = field_status::ok;
    if (!fixed_two_decimals_fast(bits, w, dest, fs))
        fs = cvt_ieee_s_to_text_exact(std::bit_cast<float>(bits), w, 2, 0, k_fixed_point, dest);
    u.position += n;
    u.high_water = std::max(u.high_water, u.position);
    return fs == field_status::overflow ? status::output_conversion_error : status::ok;
}

} // namespace omnidir::write_actions
