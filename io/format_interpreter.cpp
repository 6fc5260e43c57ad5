// The format interpreter.
#include "io/format_interpreter.h"

#include <cstring>

#include "io/format_items.h"
#include "runtime/item_descriptor.h"

namespace omnidir {

status for__interp_fmt(format_state& f) {
    for (;;) {
        const std::uint8_t* at = f.list + f.current;
        const decoded_item it = decode_item(at);
        // f.item keeps the offset of the item being handled, while f.current moves on past it
        // before the function returns a stop.
        f.item = f.current;
        f.code = it.code;
        f.cls = it.cls;
        f.repeat = it.repeat;
        f.w = it.w;
        f.d = it.d;
        f.e = it.e;
        if (failed(it.failure))
            return it.failure;
        if (it.cls == item_class::literal) {
            f.literal_length = it.literal_length;
            // The text follows the 4-byte header and is not copied, so the list must outlive any
            // use of f.literal.
            f.literal = reinterpret_cast<const char*>(at + 4);
        }
        const std::uint16_t count = it.count;
        const std::size_t size = it.size;
        const std::uint8_t code = it.code;

        switch (it.cls) {
        case item_class::format_start:
            f.depth = 0;
            f.data_item_met = false;
            f.current += size;
            continue;
        case item_class::group_start:
            if (f.depth >= k_max_group_depth)
                return status::format_syntax;
            // Each group opened at the outermost level overwrites this, so the format end reverts
            // to the last such group, its repeat count included.
            if (f.depth == 0)
                f.reversion = f.current;
            f.groups[static_cast<std::size_t>(f.depth)] = {count == 0 ? 1 : count,
                                                           f.current + size};
            ++f.depth;
            f.current += size;
            continue;
        case item_class::group_end: {
            if (f.depth == 0)
                return status::format_syntax;
            group_level& g = f.groups[static_cast<std::size_t>(f.depth - 1)];
            // The count includes the pass just finished: with 3, the first two ends leave 2 and
            // then 1 and jump back to the body, and the third leaves the group.
            if (g.remaining <= 1) {
                --f.depth;
                f.current += size;
            } else {
                --g.remaining;
                f.current = g.body;
            }
            continue;
        }
        case item_class::sign_mode:
            f.plus_sign = code == 0x3B;
            f.current += size;
            continue;
        case item_class::blank_mode:
            f.blanks_are_zeros = code == 0x3E;
            f.current += size;
            continue;
        case item_class::scale_factor:
            // The cast restores the sign of the 16-bit operand: 0xFFFF becomes -1.
            f.scale = static_cast<std::int16_t>(count);
            f.current += size;
            continue;
        case item_class::position:
            // Tab and skip positioning: no list of this system uses them.
            f.current += size;
            continue;
        case item_class::format_end:
            // Subtle: the current item moves back to the reversion point now, so that the
            // statement, if items remain, simply goes on interpreting from there.
            f.depth = 0;
            // Without a group the walk restarts at offset 4, just past the format start item. That
            // item is therefore not interpreted again, and at_pause has to clear data_item_met.
            f.current = f.reversion != 0 ? f.reversion : 4;
            return status::ok;
        case item_class::data:
            f.data_item_met = true;
            f.current += size;
            return status::ok;
        case item_class::literal:
        case item_class::record_break:
        case item_class::suppress_advance:
        case item_class::colon:
            f.current += size;
            return status::ok;
        case item_class::invalid:
            return status::format_syntax;
        }
    }
}

status next_format_item(format_state& f) {
    // A repeat of 3 gives the item once from the interpreter and twice here (3 to 2, 2 to 1). An
    // item held with a repeat of 0 or 1 gets 2, so it comes back exactly once.
    if (f.repeat >= 2) {
        --f.repeat;
        return status::ok;
    }
    return for__interp_fmt(f);
}

pause_action at_pause(format_state& f, std::uint8_t next_pair_type) {
    if (next_pair_type == data_type::end_of_list)
        return pause_action::end_statement;
    if (next_pair_type == data_type::more_calls) {
        hold_item(f);
        return pause_action::return_to_caller;
    }
    if (f.cls == item_class::colon)
        return pause_action::go_on;
    if (!f.data_item_met)
        return pause_action::infinite_loop;
    // Every pass must meet a data item of its own. If the first pass had one but the group
    // reverted to has none, the next format end reports the infinite loop instead of writing
    // records forever.
    f.data_item_met = false;
    return pause_action::revert;
}

} // namespace omnidir
