// The unit table: maps unit numbers to unit blocks, owns the blocks, and takes and releases a
// unit around each statement (with the pre-statement check that settles a pending prompt).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "runtime/line_feed_table.h"
#include "runtime/status.h"
#include "runtime/unit_block.h"

namespace omnidir {

constexpr std::int32_t k_lowest_unit = -5;
constexpr int k_direct_slots = 105; // units -5..99
constexpr int k_hash_buckets = 521; // units 100 and above
constexpr int k_unit_slots = k_direct_slots + k_hash_buckets;

// The slot of a unit number (direct, or the hash bucket of a unit of 100 or more).
constexpr int slot_of(std::int32_t unit) {
    if (unit < 100)
        return unit - k_lowest_unit;
    return k_direct_slots +
           static_cast<int>((static_cast<std::int64_t>(unit) + 5) % k_hash_buckets);
}

// Takes the unit for a statement of the given kind, creating its block if needed.
status for__acquire_lun(std::int32_t unit, unit_block*& out, control_block* cb,
                        statement_kind kind);
inline status for__release_lun(unit_block& u) {
    u.busy = false;
    if (u.holder != nullptr)
        u.holder->unit = nullptr;
    u.holder = nullptr;
    return status::ok;
}

namespace unit_table_detail {
// A unit below 100 has a direct slot to itself, found by its number alone. Owned by the table;
// here only so that take_again can be inlined into every statement's start.
extern std::array<std::unique_ptr<unit_block>, k_direct_slots> g_direct;

inline bool direct(std::int32_t unit) {
    return unit >= k_lowest_unit && unit < k_direct_slots + k_lowest_unit;
}
inline std::unique_ptr<unit_block>& direct_slot(std::int32_t unit) {
    return g_direct[static_cast<std::size_t>(unit - k_lowest_unit)];
}
} // namespace unit_table_detail

// The take of for__acquire_lun in the common case, a statement on a unit below 100 that an
// earlier statement made, with no pending record to settle and no handle to choose: one load, no
// search. Null, with nothing changed, when the full take is needed.
inline unit_block* take_again(std::int32_t unit, control_block& cb, statement_kind kind) {
    if (!unit_table_detail::direct(unit)) [[unlikely]]
        return nullptr;
    unit_block* u = unit_table_detail::direct_slot(unit).get();
    if (u == nullptr || u->busy || u->per_statement_handle) [[unlikely]]
        return nullptr;
    // A pending record that this unit's own output continues stays as it is; any other is
    // settled by the full take.
    if (u->formatted && u->lf != nullptr && u->lf->pending &&
        (kind != statement_kind::write_formatted || u->lf->pending_owner != u)) [[unlikely]]
        return nullptr;
    u->busy = true;
    u->holder = &cb;
    u->kind = kind;
    cb.unit = u;
    return u;
}

// The block of a unit if it exists, without taking it.
unit_block* find_unit(std::int32_t unit);

// A unit that holds the file against other runs (runtime/held_files.h), without taking it.
unit_block* find_unit_holding(const platform::file_identity& id);
// A unit connected by name to the file for reading it (unit 5 by FORT5), without taking it.
unit_block* find_unit_reading(const platform::file_identity& id);

// Walks the table in slot order: returns the next existing block after `cursor` (a slot
// position advanced by the call), taken for `kind`. `busy` is set for a block found in use,
// which is returned untaken. nullptr when no block is left.
struct unit_walk {
    int slot = -1;
    std::int32_t last_unit = INT32_MIN;
};
unit_block* for__get_next_lub(unit_walk& cursor, statement_kind kind, status& st, bool& busy);

// The whole walk: every block in slot order handed to `visit(block, st, busy)`, with the status
// of its take for `kind` and `busy` set for a block a statement holds (handed over untaken). The
// visit may release the block, or remove it from the table: the walk goes on after its number.
template <typename Visit>
void for_each_unit(statement_kind kind, Visit&& visit) {
    unit_walk cursor;
    for (;;) {
        status st = status::ok;
        bool busy = false;
        unit_block* u = for__get_next_lub(cursor, kind, st, busy);
        if (u == nullptr)
            return;
        visit(*u, st, busy);
    }
}

// Removes the block from the table and frees it.
status for__deallocate_lub(std::int32_t unit);

} // namespace omnidir
