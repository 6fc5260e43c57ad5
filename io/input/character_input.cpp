// Formatted read statements.
#include "io/input/character_input.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "io/format_interpreter.h"
#include "io/format_items.h"
#include "runtime/diagnostics.h"
#include "runtime/input_records.h"
#include "runtime/statement.h"
#include "runtime/unit_table.h"

namespace omnidir {
namespace {

status fail(unit_block& u, status s) {
    return for__io_return(io_action::release, s, &u);
}

// The statement's record; a record break or a reversion would take the next one.
status take_record(unit_block& u) {
    if (auto s = for__get_su(u); failed(s))
        return s;
    u.record_count += 1;
    return status::ok;
}

status end_statement(control_block& cb, unit_block& u) {
    cb.unit = nullptr;
    return for__release_lun(u);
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

} // namespace

status for_read_seq_fmt(control_block& cb, std::int32_t unit, std::uint32_t flags,
                        const std::uint8_t* descriptor, const arg_slot* args,
                        const std::uint8_t* format) {
    unit_block* u = nullptr;
    if (auto s = take_unit_for_statement(cb, unit, flags, statement_kind::read, u); failed(s))
        return s;
    if (!u->formatted)
        return fail(*u, status::formatted_io_to_unformatted);
    u->fmt.begin(format);
    if (auto s = take_record(*u); failed(s))
        return fail(*u, s);
    u->record_start = u->position;
    return for_read_seq_fmt_xmit(cb, descriptor, args);
}

status for_read_seq_fmt_xmit(control_block& cb, const std::uint8_t* descriptor,
                             const arg_slot* args) {
    if (cb.unit == nullptr)
        return status::ok;
    unit_block& u = *cb.unit;
    format_state& f = u.fmt;
    descriptor_cursor dc{descriptor, args};
    // A reversion on input starts the next record. A record break, which no read of this system
    // uses, does the same: the next record replaces the current one.
    const auto next_record = [&u] { return take_record(u); };
    for (;;) {
        list_item item;
        format_stop stop{};
        if (auto s = format_step(f, dc, item, stop, next_record); failed(s))
            return fail(u, s);
        switch (stop) {
        case format_stop::literal:
        case format_stop::suppress_advance:
            continue;
        case format_stop::more_calls:
            return status::ok;
        case format_stop::list_end:
            return end_statement(cb, u);
        case format_stop::data:
            if (f.code != item_code::character || item.type != data_type::character)
                return fail(u, status::format_type_mismatch);
            if (auto s = read_character_field(u, item, static_cast<std::size_t>(f.w)); failed(s))
                return fail(u, s);
            continue;
        }
    }
}

} // namespace omnidir
