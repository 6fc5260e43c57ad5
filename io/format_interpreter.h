// The format interpreter: walks a format item list and stops at the next item that needs the
// statement's attention. Shared by the output and the input statements.
#pragma once

#include <cstdint>

#include "runtime/format_state.h"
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

} // namespace omnidir
