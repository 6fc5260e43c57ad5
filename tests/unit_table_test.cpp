// The unit table: slots, the refusal of invalid numbers, the re-entry guard and the order in
// which the exit handling meets the units.
#include <vector>

#include <gtest/gtest.h>

#include "runtime/unit_table.h"
#include "tests/support/sandbox.h"

namespace omnidir {
namespace {

using fake::sandbox;

// Units below 100 map straight to unit + 5, so 99 takes slot 104. From 100 up the slot is 105 +
// (unit + 5) % 521: 620 gives 105 + 104 = 209, and 621 gives 105 + 105 = 210, the same as 100. For
// the largest unit the sum no longer fits 32 bits, hence the LL constant.
TEST(UnitSlots, DirectSlotsAndHashBuckets) {
    const struct {
        std::int32_t unit;
        int slot;
    } cases[] = {
        {-5, 0},   {0, 5},     {5, 10},    {6, 11},    {66, 71},
        {99, 104}, {100, 210}, {620, 209}, {621, 210}, {2147483647, 105 + 2147483652LL % 521},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slot_of(c.unit), c.slot) << "unit " << c.unit;
}

class UnitTable : public sandbox {
  protected:
    // Leaves the unit held, so the caller has to release it. A failed take is recorded but does
    // not stop the test, and the result may then be null.
    static unit_block* take(std::int32_t n, control_block* cb = nullptr) {
        unit_block* u = nullptr;
        EXPECT_EQ(for__acquire_lun(n, u, cb, statement_kind::write_formatted), status::ok);
        return u;
    }
};

TEST_F(UnitTable, NumberBelowMinusFiveIsRefusedBeforeAnyBlockExists) {
    // Starting u at a real block shows that a refusal clears the caller's pointer; a null start
    // would prove nothing.
    unit_block stale;
    for (std::int32_t n : {-6, -7, -2147483647 - 1}) {
        unit_block* u = &stale;
        EXPECT_EQ(for__acquire_lun(n, u, nullptr, statement_kind::open),
                  status::invalid_unit_number)
            << n;
        EXPECT_EQ(u, nullptr);
        EXPECT_EQ(find_unit(n), nullptr);
    }
    EXPECT_EQ(message_number(status::invalid_unit_number), 32);
}

// A take ties the control block to the unit. The release gets only the unit block yet clears
// cb.unit, so the tie must be reachable from the unit's side. Releasing keeps the block in the
// table, which is why the next take returns the same address.
TEST_F(UnitTable, SecondTakeOfABusyUnitIsRecursiveIo) {
    control_block cb;
    unit_block* first = take(66, &cb);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cb.unit, first);
    unit_block* second = nullptr;
    EXPECT_EQ(for__acquire_lun(66, second, nullptr, statement_kind::write_formatted),
              status::recursive_io);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(message_number(status::recursive_io), 40);
    for__release_lun(*first);
    EXPECT_EQ(cb.unit, nullptr);
    EXPECT_EQ(take(66), first); // free again, the same block
    for__release_lun(*first);
}

TEST_F(UnitTable, CommonTakeLeavesTheRestToTheFullTake) {
    control_block cb;
    // No block yet, a hashed unit, a number below -5: nothing taken, nothing made.
    EXPECT_EQ(take_again(6, cb, statement_kind::write_formatted), nullptr);
    EXPECT_EQ(find_unit(6), nullptr);
    for__release_lun(*take(100));
    EXPECT_EQ(take_again(100, cb, statement_kind::write_formatted), nullptr);
    EXPECT_EQ(take_again(-6, cb, statement_kind::write_formatted), nullptr);
    EXPECT_EQ(cb.unit, nullptr);

    // An existing direct unit is taken as the full take would take it.
    unit_block* u = take(6);
    for__release_lun(*u);
    EXPECT_EQ(take_again(6, cb, statement_kind::read), u);
    EXPECT_TRUE(u->busy);
    EXPECT_EQ(u->holder, &cb);
    EXPECT_EQ(cb.unit, u);
    EXPECT_EQ(u->kind, statement_kind::read);
    // Taken: the second take is the full one's, which reports the recursion.
    control_block other;
    EXPECT_EQ(take_again(6, other, statement_kind::read), nullptr);
    EXPECT_EQ(other.unit, nullptr);
    for__release_lun(*u);

    // A handle chosen per statement, or a pending record another unit must settle, needs the
    // full take; a pending record the unit's own output continues does not.
    u->per_statement_handle = true;
    EXPECT_EQ(take_again(6, cb, statement_kind::write_formatted), nullptr);
    u->per_statement_handle = false;
    line_feed_entry entry;
    entry.pending = true;
    u->formatted = true;
    u->lf = &entry;
    EXPECT_EQ(take_again(6, cb, statement_kind::read), nullptr);
    entry.pending_owner = u;
    EXPECT_EQ(take_again(6, cb, statement_kind::read), nullptr);
    EXPECT_EQ(take_again(6, cb, statement_kind::write_formatted), u);
    for__release_lun(*u);
    entry.pending_owner = nullptr;
    EXPECT_EQ(take_again(6, cb, statement_kind::write_formatted), nullptr);
    u->lf = nullptr;
    EXPECT_FALSE(u->busy);
}

TEST_F(UnitTable, ExitWalkMeetsUnitsInSlotOrder) {
    // Created in another order; hashed units follow the direct ones, bucket by bucket, and a
    // bucket's chain in ascending order (100 and 621 share bucket slot 210).
    for (std::int32_t n : {621, 66, 6, 100, 5, 1142, 99})
        for__release_lun(*take(n));
    std::vector<std::int32_t> met;
    for_each_unit(statement_kind::close_at_exit, [&met](unit_block& u, status st, bool busy) {
        EXPECT_EQ(st, status::ok);
        EXPECT_FALSE(busy);
        met.push_back(u.number);
        for__release_lun(u);
    });
    EXPECT_EQ(met, (std::vector<std::int32_t>{5, 6, 66, 99, 100, 621, 1142}));
}

// A held unit is still returned by the walk, with busy set and recursive_io as its status, rather
// than skipped. The cursor carries the position between calls, and null marks the end.
TEST_F(UnitTable, ExitWalkReportsABusyUnitAsBusy) {
    unit_block* held = take(6);
    for__release_lun(*take(5));
    unit_walk cursor;
    status st = status::ok;
    bool busy = false;
    EXPECT_EQ(for__get_next_lub(cursor, statement_kind::close_at_exit, st, busy)->number, 5);
    EXPECT_FALSE(busy);
    // A free unit comes back from the walk taken, so it is released here; unit 6 needs just the
    // one release that matches its own take.
    for__release_lun(*find_unit(5));
    EXPECT_EQ(for__get_next_lub(cursor, statement_kind::close_at_exit, st, busy), held);
    EXPECT_TRUE(busy);
    EXPECT_EQ(st, status::recursive_io);
    EXPECT_EQ(for__get_next_lub(cursor, statement_kind::close_at_exit, st, busy), nullptr);
    for__release_lun(*held);
}

// 100 sorts ahead of 621 in their shared bucket, so removing it must leave the rest of the chain
// reachable.
TEST_F(UnitTable, DeallocationRemovesTheBlock) {
    for__release_lun(*take(621));
    for__release_lun(*take(100));
    EXPECT_EQ(for__deallocate_lub(100), status::ok);
    EXPECT_EQ(find_unit(100), nullptr);
    ASSERT_NE(find_unit(621), nullptr); // its bucket neighbour stays
    EXPECT_EQ(find_unit(621)->number, 621);
}

} // namespace
} // namespace omnidir
