// The unit table.
#include "runtime/unit_table.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "runtime/diagnostics.h"
#include "runtime/line_feed_table.h"
#include "runtime/record_output.h"

namespace omnidir {
namespace {

// A direct slot holds at most one block; a hash bucket a chain in ascending unit order.
std::array<std::vector<std::unique_ptr<unit_block>>, k_unit_slots> g_slots;

std::vector<std::unique_ptr<unit_block>>::iterator
locate(std::vector<std::unique_ptr<unit_block>>& s, std::int32_t unit) {
    return std::lower_bound(s.begin(), s.end(), unit,
                            [](const auto& b, std::int32_t n) { return b->number < n; });
}

// No statement passes these: 0, 5, 11 to 18 and every kind above the highest.
bool refused_kind(statement_kind kind) {
    const int k = static_cast<int>(kind);
    return kind == statement_kind::none || k == 5 || (k >= 11 && k <= 18) ||
           kind > statement_kind::write_formatted;
}

bool leaves_pending(statement_kind kind) {
    switch (kind) {
    case statement_kind::input_4:
    case statement_kind::deallocate:
    case statement_kind::recordless_23:
    case statement_kind::recordless_26:
    case statement_kind::recordless_27:
    case statement_kind::recordless_29:
    case statement_kind::recordless_36:
        return true;
    default:
        return false;
    }
}

// A prompt left pending on the unit's device is continued by its own unit's next output
// statement and written, without line end, before anything else takes a unit of that device.
status pre_statement_check(unit_block& u, statement_kind kind) {
    if (!u.formatted || u.lf == nullptr || !u.lf->pending)
        return status::ok;
    if (refused_kind(kind))
        return status::internal_consistency;
    if (leaves_pending(kind))
        return status::ok;
    if (kind == statement_kind::write_formatted && u.lf->pending_owner == &u)
        return status::ok;
    unit_block* owner = u.lf->pending_owner;
    status s = flush_pending(u);
    if (failed(s) && owner != nullptr && owner != &u) {
        // The prompt failed on its own unit's handle: the report names that connection.
        u.busy = false;
        return for__io_return(io_action::none, s, owner);
    }
    return s;
}

void reselect_handle(unit_block& u, statement_kind kind) {
    if (!u.per_statement_handle)
        return;
    switch (kind) {
    case statement_kind::name_prompt_output:
    case statement_kind::output_3:
    case statement_kind::deallocate:
    case statement_kind::output_28:
    case statement_kind::output_30:
    case statement_kind::stop:
    case statement_kind::write_formatted:
        u.h = platform::k_stdout;
        break;
    case statement_kind::input_4:
    case statement_kind::read:
        u.h = platform::k_stdin;
        break;
    default:
        break;
    }
}

status take(unit_block& u, control_block* cb, statement_kind kind, bool existed) {
    if (u.busy)
        return status::recursive_io;
    u.busy = true;
    u.holder = cb;
    u.kind = kind;
    if (cb != nullptr)
        cb->unit = &u;
    if (!existed)
        return status::ok;
    reselect_handle(u, kind);
    return pre_statement_check(u, kind);
}

} // namespace

namespace {

// A unit below 100 has a direct slot to itself: its block, if any, is the slot's only one.
unit_block* find_in_slot(std::int32_t unit) {
    auto& s = g_slots[static_cast<std::size_t>(slot_of(unit))];
    if (unit < k_direct_slots + k_lowest_unit) {
        return !s.empty() && s.front()->number == unit ? s.front().get() : nullptr;
    }
    auto it = locate(s, unit);
    return it != s.end() && (*it)->number == unit ? it->get() : nullptr;
}

// A unit's first statement makes its block: apart from the statements that take a unit again,
// which need no room for it.
[[gnu::noinline]] unit_block* make_block(std::int32_t unit) {
    auto& s = g_slots[static_cast<std::size_t>(slot_of(unit))];
    auto it = locate(s, unit);
    try {
        auto block = std::make_unique<unit_block>();
        block->number = unit;
        it = s.insert(it, std::move(block));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return it->get();
}

} // namespace

unit_block* find_unit(std::int32_t unit) {
    if (unit < k_lowest_unit)
        return nullptr;
    return find_in_slot(unit);
}

unit_block* find_unit_holding(const platform::file_identity& id) {
    for (auto& slot : g_slots) {
        for (auto& b : slot) {
            if (b->holds_file && b->held_identity == id)
                return b.get();
        }
    }
    return nullptr;
}

status for__acquire_lun(std::int32_t unit, unit_block*& out, control_block* cb,
                        statement_kind kind) {
    out = nullptr;
    if (unit < k_lowest_unit)
        return status::invalid_unit_number;
    unit_block* u = find_in_slot(unit);
    const bool existed = u != nullptr;
    if (!existed) {
        u = make_block(unit);
        if (u == nullptr)
            return status::insufficient_memory;
    }
    if (auto st = take(*u, cb, kind, existed); failed(st)) {
        if (st != status::recursive_io) {
            out = u;
        }
        return st;
    }
    out = u;
    return status::ok;
}

status for__release_lun(unit_block& u) {
    u.busy = false;
    if (u.holder != nullptr)
        u.holder->unit = nullptr;
    u.holder = nullptr;
    return status::ok;
}

unit_block* for__get_next_lub(unit_walk& cursor, statement_kind kind, status& st, bool& busy) {
    st = status::ok;
    busy = false;
    if (cursor.slot < 0)
        cursor.slot = 0;
    for (; cursor.slot < k_unit_slots; ++cursor.slot) {
        auto& s = g_slots[static_cast<std::size_t>(cursor.slot)];
        auto it = std::upper_bound(s.begin(), s.end(), cursor.last_unit,
                                   [](std::int32_t n, const auto& b) { return n < b->number; });
        if (it == s.end()) {
            cursor.last_unit = INT32_MIN;
            continue;
        }
        unit_block& u = **it;
        cursor.last_unit = u.number;
        if (u.busy) {
            busy = true;
            st = status::recursive_io;
            return &u;
        }
        st = take(u, nullptr, kind, true);
        return &u;
    }
    return nullptr;
}

status for__deallocate_lub(std::int32_t unit) {
    if (unit < k_lowest_unit)
        return status::invalid_unit_number;
    auto& s = g_slots[static_cast<std::size_t>(slot_of(unit))];
    auto it = locate(s, unit);
    if (it == s.end() || (*it)->number != unit)
        return status::ok;
    for__rm_from_lf_table(**it);
    s.erase(it);
    return status::ok;
}

} // namespace omnidir
