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

// Keeps unit blocks in two tiers: units -5 to 99 have an array place of their own, and units from
// 100 up share hashed buckets sorted by number. A statement enters through for__acquire_lun, which
// finds or makes the block, marks it busy, may choose its handle and settles a prompt pending on
// its device. The block stays busy until it is released, so a second take meanwhile gets
// recursive_io. Walks go by slot and then by number, and removal unhooks a block from the line
// feed table before freeing it.
std::array<std::unique_ptr<unit_block>, k_direct_slots> unit_table_detail::g_direct;

namespace {

using unit_table_detail::g_direct;

// A hash bucket holds a chain in ascending unit order.
std::array<std::vector<std::unique_ptr<unit_block>>, k_hash_buckets> g_buckets;

using unit_table_detail::direct;
using unit_table_detail::direct_slot;

// Valid only for units of 100 and more; a smaller one would give a negative index. Unit 100 has
// slot 105 + 105 = 210, so bucket 105, and unit 621 lands there too, since 626 % 521 = 105.
std::vector<std::unique_ptr<unit_block>>& bucket(std::int32_t unit) {
    return g_buckets[static_cast<std::size_t>(slot_of(unit) - k_direct_slots)];
}

std::vector<std::unique_ptr<unit_block>>::iterator
locate(std::vector<std::unique_ptr<unit_block>>& s, std::int32_t unit) {
    // Gives the first block whose number is not below the unit. Callers must compare the number,
    // and the same position is where an insertion keeps the order.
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
[[gnu::noinline]] status settle_pending(unit_block& u, statement_kind kind) {
    // The unit is already marked busy here, so a refusal leaves it so, and for__acquire_lun hands
    // it out with the status.
    if (refused_kind(kind))
        return status::internal_consistency;
    if (leaves_pending(kind))
        return status::ok;
    if (kind == statement_kind::write_formatted && u.lf->pending_owner == &u)
        return status::ok;
    // Read before the flush, so that an error names the unit that had the prompt whatever the
    // flush does to the record.
    unit_block* owner = u.lf->pending_owner;
    status s = flush_pending(u);
    if (failed(s) && owner != nullptr && owner != &u) {
        // The prompt failed on its own unit's handle: the report names that connection.
        u.busy = false;
        return for__io_return(io_action::none, s, owner);
    }
    return s;
}

// Kinds are examined only when a formatted unit has something pending; otherwise even a refused
// kind passes.
status pre_statement_check(unit_block& u, statement_kind kind) {
    if (!u.formatted || u.lf == nullptr || !u.lf->pending) [[likely]]
        return status::ok;
    return settle_pending(u, kind);
}

// Serves units whose handle follows the statement: the output kinds get standard output, the input
// kinds standard input, and other kinds keep the handle the unit had.
[[gnu::noinline]] void reselect_handle(unit_block& u, statement_kind kind) {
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
    // Tested before anything is written, so the statement that holds the unit keeps its holder and
    // kind.
    if (u.busy) [[unlikely]]
        return status::recursive_io;
    u.busy = true;
    u.holder = cb;
    u.kind = kind;
    if (cb != nullptr)
        cb->unit = &u;
    if (!existed) [[unlikely]]
        return status::ok;
    if (u.per_statement_handle) [[unlikely]]
        reselect_handle(u, kind);
    return pre_statement_check(u, kind);
}

unit_block* find_block(std::int32_t unit) {
    if (direct(unit)) [[likely]]
        return direct_slot(unit).get();
    auto& s = bucket(unit);
    auto it = locate(s, unit);
    // The position found may belong to a higher unit: with only 621 in bucket 105, a search for
    // 100 stops at 621 and must answer null.
    return it != s.end() && (*it)->number == unit ? it->get() : nullptr;
}

// A unit's first statement makes its block: apart from the statements that take a unit again,
// which need no room for it.
[[gnu::noinline]] unit_block* make_block(std::int32_t unit) {
    try {
        auto block = std::make_unique<unit_block>();
        block->number = unit;
        if (direct(unit)) {
            direct_slot(unit) = std::move(block);
            return direct_slot(unit).get();
        }
        auto& s = bucket(unit);
        // The pointer is to the heap block, not to the vector's element, so it stays valid when
        // later insertions shift or reallocate the chain.
        return s.insert(locate(s, unit), std::move(block))->get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The block after `last_unit` in the slot's order (a direct slot holds at most one).
unit_block* next_in_slot(int slot, std::int32_t last_unit) {
    if (slot < k_direct_slots) {
        unit_block* b = g_direct[static_cast<std::size_t>(slot)].get();
        return b != nullptr && b->number > last_unit ? b : nullptr;
    }
    auto& s = g_buckets[static_cast<std::size_t>(slot - k_direct_slots)];
    // Searching by number rather than by a saved position lets the last block be removed between
    // calls: after 100, unit 621 is found whether or not 100 is still there.
    auto it = std::upper_bound(s.begin(), s.end(), last_unit,
                               [](std::int32_t n, const auto& b) { return n < b->number; });
    return it == s.end() ? nullptr : it->get();
}

} // namespace

unit_block* find_unit(std::int32_t unit) {
    // Without this test, unit -6 would count as not direct and index the buckets with a negative
    // slot.
    if (unit < k_lowest_unit)
        return nullptr;
    return find_block(unit);
}

namespace {

template <class Matches>
unit_block* find_unit_that(Matches matches) {
    for (auto& b : g_direct) {
        if (b != nullptr && matches(*b))
            return b.get();
    }
    for (auto& s : g_buckets) {
        for (auto& b : s) {
            if (matches(*b))
                return b.get();
        }
    }
    return nullptr;
}

} // namespace

unit_block* find_unit_holding(const platform::file_identity& id) {
    return find_unit_that(
        [&](const unit_block& u) { return u.holds_file && u.held_identity == id; });
}

unit_block* find_unit_reading(const platform::file_identity& id) {
    return find_unit_that(
        [&](const unit_block& u) { return u.reads_file && u.read_identity == id; });
}

status for__acquire_lun(std::int32_t unit, unit_block*& out, control_block* cb,
                        statement_kind kind) {
    out = nullptr;
    if (unit < k_lowest_unit) [[unlikely]]
        return status::invalid_unit_number;
    unit_block* u = find_block(unit);
    const bool existed = u != nullptr;
    if (!existed) [[unlikely]] {
        u = make_block(unit);
        if (u == nullptr)
            return status::insufficient_memory;
    }
    if (auto st = take(*u, cb, kind, existed); failed(st)) [[unlikely]] {
        // On recursive_io the caller gets no block, as another statement has it; after other
        // failures of the take it gets the block to report on.
        if (st != status::recursive_io) {
            out = u;
        }
        return st;
    }
    out = u;
    return status::ok;
}

unit_block* for__get_next_lub(unit_walk& cursor, statement_kind kind, status& st, bool& busy) {
    st = status::ok;
    busy = false;
    if (cursor.slot < 0)
        cursor.slot = 0;
    for (; cursor.slot < k_unit_slots; ++cursor.slot) {
        unit_block* found = next_in_slot(cursor.slot, cursor.last_unit);
        if (found == nullptr) {
            // The next bucket may start with a lower number: bucket 105 can end at 621 while
            // bucket 106 holds 101, which a kept 621 would hide.
            cursor.last_unit = INT32_MIN;
            continue;
        }
        unit_block& u = *found;
        // Recorded before the take, so a busy or failing block is passed on the next call instead
        // of being returned again.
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
    if (direct(unit)) {
        auto& slot = direct_slot(unit);
        if (slot == nullptr)
            return status::ok;
        // Must come before the reset, as it works on the living block.
        for__rm_from_lf_table(*slot);
        slot.reset();
        return status::ok;
    }
    auto& s = bucket(unit);
    auto it = locate(s, unit);
    if (it == s.end() || (*it)->number != unit)
        return status::ok;
    for__rm_from_lf_table(**it);
    s.erase(it);
    return status::ok;
}

} // namespace omnidir
