// The start every statement shares.
#include "runtime/statement.h"

#include "runtime/diagnostics.h"
#include "runtime/open_close.h"
#include "runtime/unit_table.h"

namespace omnidir {

// Readies a unit for one statement: the unit is acquired from the unit table, the flags word is
// stored in it, and a unit not yet open is connected with the defaults. The caller's `u` is set
// only when both steps succeed and is null otherwise.
status begin_statement_on(unit_block& u, std::uint32_t flags) {
    u.statement_flags = flags;
    if (!u.opened) {
        u.connect_flags = flags & flag_bit::at_connect;
        if (auto s = for__open_default(u); failed(s))
            return s;
    }
    return status::ok;
}

status take_unit_for_statement(control_block& cb, std::int32_t unit, std::uint32_t flags,
                               statement_kind kind, unit_block*& u) {
    u = nullptr;
    unit_block* taken = nullptr;
    if (auto s = for__acquire_lun(unit, taken, &cb, kind); failed(s)) {
        // On recursive_io the block belongs to the statement already in progress, so it must not
        // be released here.
        if (taken != nullptr && s != status::recursive_io)
            for__release_lun(*taken);
        if ((flags & flag_bit::status_return) != 0)
            return s;
        return for__issue_diagnostic(s, {unit, "unknown"});
    }
    if (auto s = begin_statement_on(*taken, flags); failed(s))
        return for__io_return(io_action::discard, s, taken);
    u = taken;
    return status::ok;
}

} // namespace omnidir
