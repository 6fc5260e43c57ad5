// The format interpreter: walks a format item list and stops at the next item that needs the
// statement's attention. Shared by the output and the input statements.
#pragma once

#include <cstdint>

#include "runtime/format_state.h"
#include "runtime/item_descriptor.h"
#include "runtime/status.h"

namespace omnidir {

// Advances the state to the next literal, record break, suppress-advance, colon, format end or
// data item, loading its class and operands. Groups, modes and positioning are taken in passing.
status for__interp_fmt(format_state& f);

// One step of a statement's walk: the current item again while its repeat count lasts (an item
// held over from the previous call among them), else the next item to act on.
status next_format_item(format_state& f);

// Holds the current item over to the next transfer call, which handles it again without
// interpreting further.
inline void hold_item(format_state& f) {
    f.repeat = f.repeat == 0 ? 2 : f.repeat + 1;
}

// What a statement does at a colon or at the format end, by the descriptor's next pair.
enum class pause_action : std::uint8_t {
    end_statement,    // the list ends here
    return_to_caller, // more calls follow: the item is held over
    go_on,            // items remain, at a colon
    revert,           // items remain, at the format end: write the record and start again
    infinite_loop,    // items remain, but the format has no data item to take them
};
pause_action at_pause(format_state& f, std::uint8_t next_pair_type);

// Where one step of a statement's walk leaves the statement.
enum class format_stop : std::uint8_t {
    literal,          // a literal to place: f.literal, f.literal_length
    suppress_advance, // the mark that keeps the record open
    data,             // a data item, with the list item it transfers
    more_calls,       // the list goes on in the next call: the item is held over
    list_end,         // the list ends here, and with it the statement
};

// One step of a statement's walk: on to the next item that needs the statement, taking the
// format's own pauses on the way. A record break, and a reversion at the format end, call
// `next_record` (the direction's end of one record and start of the next); a colon with items
// remaining goes on. At a data item the list item is taken from the descriptor into `item`. A
// failure, of the walk or of `next_record`, is returned for the statement to report.
template <typename NextRecord>
status format_step(format_state& f, descriptor_cursor& dc, list_item& item, format_stop& stop,
                   NextRecord&& next_record) {
    for (;;) {
        if (auto s = next_format_item(f); failed(s))
            return s;
        switch (f.cls) {
        case item_class::literal:
            stop = format_stop::literal;
            return status::ok;
        case item_class::suppress_advance:
            stop = format_stop::suppress_advance;
            return status::ok;
        case item_class::record_break:
            if (auto s = next_record(); failed(s))
                return s;
            continue;
        case item_class::colon:
        case item_class::format_end:
            switch (at_pause(f, next_pair_type(dc))) {
            case pause_action::end_statement:
                stop = format_stop::list_end;
                return status::ok;
            case pause_action::return_to_caller:
                stop = format_stop::more_calls;
                return status::ok;
            case pause_action::go_on:
                continue;
            case pause_action::infinite_loop:
                return status::infinite_format_loop;
            case pause_action::revert:
                if (auto s = next_record(); failed(s))
                    return s;
                continue;
            }
            continue;
        case item_class::data:
            if (auto s = for__desc_ret_item(dc, item); failed(s))
                return s;
            if (item.type == data_type::more_calls) {
                hold_item(f);
                stop = format_stop::more_calls;
                return status::ok;
            }
            stop = item.type == data_type::end_of_list ? format_stop::list_end : format_stop::data;
            return status::ok;
        default:
            return status::format_syntax;
        }
    }
}

} // namespace omnidir
