// The warnings about rows: which values call for them, and the tally that keeps the first of
// each kind and sums up the rest.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numbers/directivity.h"
#include "table/row_warnings.h"

namespace omnidir::table {
namespace {

struct aiming_case {
    float theta;
    bool warned;
};

TEST(RowWarnings, AnAimingTermAbove60DbNearZeroAnd180AndAt180Itself) {
    const aiming_case cases[] = {
        {180.0f, true},     // the degree factor lies below pi/180: a sine of about 1.7e-8
        {0.00005f, true},   // a sine of 8.7e-7
        {179.99995f, true}, // as near 180 from below
        {0.0001f, false},   // a sine of 1.7e-6: 57.6 dB
        {179.9999f, false}, // as far from 180
        {90.0f, false},     // no aiming term at all
        {360.00003f, true}, // a whole turn on, near 0 again
        {1e-30f, true},     // the aiming term alone near 300 dB
    };
    for (const aiming_case& c : cases) {
        const estimate_outcome o = estimate_directivity(30.0f, c.theta, k_degrees_to_radians);
        ASSERT_FALSE(o.error) << c.theta;
        EXPECT_EQ(aiming_above_60_db(c.theta, o.value), c.warned) << c.theta << " " << o.value;
    }
}

TEST(RowWarnings, ThePastMinimumAndOutsideTests) {
    EXPECT_FALSE(past_minimum(185.185f));
    EXPECT_TRUE(past_minimum(185.19f));
    EXPECT_FALSE(theta_outside(0.0f));
    EXPECT_FALSE(theta_outside(180.0f));
    EXPECT_TRUE(theta_outside(-0.001f));
    EXPECT_TRUE(theta_outside(180.001f));
}

TEST(RowWarnings, TheFirstOfAKindInFullTheRestCountedInOneLine) {
    warning_tally t;
    EXPECT_TRUE(t.note(warning_kind::past_minimum, true));
    EXPECT_FALSE(t.note(warning_kind::past_minimum, false)); // the same value on another row
    EXPECT_FALSE(t.note(warning_kind::past_minimum, true));  // another value: held back
    EXPECT_TRUE(t.note(warning_kind::theta_outside, true));  // another kind: in full
    EXPECT_FALSE(t.note(warning_kind::theta_outside, false));
    EXPECT_EQ(t.summary(),
              std::vector<std::string>{"3 rows past the minimum near 185.185 degrees"});
}

TEST(RowWarnings, NoSummaryWhenNothingWasHeldBack) {
    warning_tally t;
    EXPECT_TRUE(t.summary().empty());
    EXPECT_TRUE(t.note(warning_kind::aiming_above_60_db, true));
    EXPECT_FALSE(t.note(warning_kind::aiming_above_60_db, false));
    EXPECT_TRUE(t.summary().empty());
    EXPECT_FALSE(t.note(warning_kind::aiming_above_60_db, true));
    EXPECT_EQ(t.summary(), std::vector<std::string>{"3 rows with the aiming term above 60 dB"});
}

} // namespace
} // namespace omnidir::table
