// The start every statement shares.
#include "runtime/statement.h"

#include "runtime/diagnostics.h"
#include "runtime/open_close.h"
#include "runtime/unit_table.h"

namespace omnidir {

namespace {

// A unit that could not be taken: released if it was, then reported, or its status returned.
[[gnu::noinline]] status refuse_take(status s, std::int32_t unit, std::uint32_t flags,
                                     unit_block* taken) {
    // With recursive_io the block may be one that another statement still holds, and a release
    // here would take it away from that statement.
    if (taken != nullptr && s != status::recursive_io)
        for__release_lun(*taken);
    if ((flags & flag_bit::status_return) != 0)
        return s;
    return for__issue_diagnostic(s, {unit, "unknown"});
}

status connect_by_default(unit_block& u, std::uint32_t flags) {
    // Later statements overwrite statement_flags, so the bits that line_tracking() reads are kept
    // apart, from the connecting statement alone.
    u.connect_flags = flags & flag_bit::at_connect;
    return for__open_default(u);
}

} // namespace

status take_unit_in_full(control_block& cb, std::int32_t unit, std::uint32_t flags,
                         statement_kind kind, unit_block*& u, unit_block* taken) {
    u = nullptr;
    // A block passed in was already taken by take_again and only lacks its connection, so it is
    // not acquired a second time.
    if (taken == nullptr) {
        if (auto s = for__acquire_lun(unit, taken, &cb, kind); failed(s))
            return refuse_take(s, unit, flags, taken);
    }
    // On failure `u` stays null, so a caller such as for_stop_core neither writes to the unit nor
    // releases it.
    if (auto s = begin_statement_on(*taken, flags); failed(s))
        return for__io_return(io_action::discard, s, taken);
    u = taken;
    return status::ok;
}

status begin_statement_on(unit_block& u, std::uint32_t flags) {
    // Stored before the connect, so that status_return() already answers for this statement if the
    // connect fails.
    u.statement_flags = flags;
    if (!u.opened) [[unlikely]]
        return connect_by_default(u, flags);
    return status::ok;
}

} // namespace omnidir
