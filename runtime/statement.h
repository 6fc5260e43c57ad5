// What every statement shares, whatever its direction: at its start the unit taken for the
// statement's kind, its flags word applied, and a unit that is new connected; at each further
// transfer call the unit it holds; at its end the unit given back.
#pragma once

#include <cstdint>

#include "runtime/status.h"
#include "runtime/unit_block.h"
#include "runtime/unit_table.h"

namespace omnidir {

// Applies the flags word at the start of a statement and connects the unit if it is new.
status begin_statement_on(unit_block& u, std::uint32_t flags);

// The take of take_unit_for_statement when take_again has not done it (`again` is the block it
// took but found unconnected, or null).
status take_unit_in_full(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         statement_kind kind, unit_block*& u, unit_block* again);

// Takes the unit for the statement's kind and readies it with begin_statement_on. On failure the
// report has been issued (or, with the status-return bit, the status is returned), `u` is null
// and the unit is not left taken. Inline: every statement starts here, and almost always on a
// connected unit that take_again finds at once.
inline status take_unit_for_statement(control_block& cb, std::int32_t unit, std::uint32_t flags,
                                      statement_kind kind, unit_block*& u) {
    unit_block* again = take_again(unit, cb, kind);
    if (again != nullptr && again->opened) [[likely]] {
        again->statement_flags = flags;
        u = again;
        return status::ok;
    }
    return take_unit_in_full(cb, unit, flags, kind, u, again);
}

// A transfer call: `transfer` on the unit of the statement the control block holds. A call that
// finds no statement there (word 1 zero) does nothing and returns success.
template <typename Transfer>
[[gnu::always_inline]] inline status continue_statement(control_block& cb, Transfer&& transfer) {
    if (cb.unit == nullptr)
        return status::ok;
    return transfer(*cb.unit);
}

// The end of a statement that has gone well: the control block cleared and the unit released.
inline status release_statement(control_block& cb, unit_block& u) {
    cb.unit = nullptr;
    return for__release_lun(u);
}

} // namespace omnidir
