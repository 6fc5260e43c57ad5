// Formatted read statements.
#include "io/input/character_input.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "io/format_items.h"
#include "io/format_plan.h"
#include "io/format_walk.h"
#include "runtime/diagnostics.h"
#include "runtime/input_records.h"
#include "runtime/statement.h"
#include "runtime/unit_table.h"

namespace omnidir {
namespace {

status read_failed(unit_block& u, status s) {
    return for__io_return(io_action::release, s, &u);
}

// The statement's record; a record break or a reversion would take the next one.
status take_record(unit_block& u) {
    if (auto s = for__get_su(u); failed(s))
        return s;
    u.record_count += 1;
    return status::ok;
}

// One character field of width w into the item: characters from the record, blanks where the
// record ends first, the last n of the field when the item is shorter than the field.
status read_character_field(unit_block& u, const list_item& item, std::size_t w) {
    const std::size_t available = std::min(w, u.record_end - std::min(u.position, u.record_end));
    const char* from = u.buffer.data() + u.position;
    std::vector<char> padded;
    if (available < w) {
        if (!u.pad)
            return status::end_of_record;
        try {
            padded.assign(w + 1, ' ');
        } catch (const std::bad_alloc&) {
            return status::insufficient_memory;
        }
        std::memcpy(padded.data(), from, available);
        u.pad_count += w - available;
        from = padded.data();
    }
    char* to = static_cast<char*>(item.address);
    const std::size_t n = item.length;
    if (n < w) {
        std::memcpy(to, from + (w - n), n);
    } else {
        std::memcpy(to, from, w);
        std::memset(to + w, ' ', n - w);
    }
    u.position += available;
    return status::ok;
}

status continue_read(control_block& cb, unit_block& u, descriptor_cursor dc);

// The read direction of the format walk: literals and the suppressed advance pass, a record
// break or a reversion takes the next record, a character field is cut from the record.
struct direction {
    unit_block& u;

    status literal(const char* /*text*/, std::size_t /*length*/) { return status::ok; }
    status next_record() { return take_record(u); }
    void suppress_advance() {}
    bool quick_field(const plan_step& /*s*/, descriptor_cursor& /*dc*/, status& /*st*/) {
        return false;
    }
    status field(const list_item& item, const format_state& f) {
        if (f.code != item_code::character || item.type != data_type::character)
            return status::format_type_mismatch;
        return read_character_field(u, item, static_cast<std::size_t>(f.w));
    }
    status end(control_block& cb) { return release_statement(cb, u); }
    status fail(status s) { return read_failed(u, s); }
    status resume(control_block& cb, descriptor_cursor dc) { return continue_read(cb, u, dc); }
};

status continue_read(control_block& cb, unit_block& u, descriptor_cursor dc) {
    direction dir{u};
    format_walk<direction> walk(cb, dir, u.fmt, dc);
    return walk.run();
}

// The unit taken and checked: null in `ready` when the statement has ended with the status
// returned.
status begin_read(control_block& cb, std::int32_t unit, std::uint32_t flags, unit_block*& ready) {
    ready = nullptr;
    unit_block* u = nullptr;
    if (auto s = take_unit_for_statement(cb, unit, flags, statement_kind::read, u); failed(s))
        return s;
    if (!u->formatted)
        return read_failed(*u, status::formatted_io_to_unformatted);
    ready = u;
    return status::ok;
}

// The rest of the start, the plan in hand: the format state cleared for it, the statement's
// record taken, and the walk with the first call's items.
status start_read(control_block& cb, unit_block& u, const format_plan& plan, descriptor_cursor dc) {
    u.fmt.begin(plan);
    if (auto s = take_record(u); failed(s))
        return read_failed(u, s);
    u.record_start = u.position;
    return continue_read(cb, u, dc);
}

} // namespace

status for_read_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                        const std::uint8_t* descriptor, const arg_slot* args,
                        const std::uint8_t* format) {
    unit_block* u = nullptr;
    if (auto s = begin_read(cb, unit, flags, u); u == nullptr)
        return s;
    format_plan plan;
    if (auto s = plan_list(format, u->fmt.made, plan); failed(s))
        return read_failed(*u, s);
    return start_read(cb, *u, plan, {descriptor, args});
}

status for_read_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                        const std::uint8_t* descriptor, const arg_slot* args,
                        const format_plan& plan) {
    unit_block* u = nullptr;
    if (auto s = begin_read(cb, unit, flags, u); u == nullptr)
        return s;
    return start_read(cb, *u, plan, {descriptor, args});
}

status for_read_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                             const arg_slot* args) {
    return continue_statement(cb, [&](unit_block& u) {
        return continue_read(cb, u, {descriptor, args});
    });
}

} // namespace omnidir
