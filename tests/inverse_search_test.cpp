// The inverse search: the beamwidth found has the estimate nearest the wanted one among its
// neighbours, lies on the falling branch, and the cases without an answer say why.
#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "numbers/directivity.h"
#include "numbers/inverse_search.h"

namespace omnidir {
namespace {

// Uses the same degree factor the tests pass to find_beamwidth, so results can be compared
// exactly. Only the value is kept: a failed estimate would go unnoticed here.
float estimate(float beamwidth, float theta) {
    return estimate_directivity(beamwidth, theta, k_degrees_to_radians).value;
}

// Moves by whole floats through the bit pattern, which orders positive finite values: 1.0f is
// 0x3F800000 and its upper neighbour 0x3F800001. A by of -1 becomes 0xFFFFFFFF, and the unsigned
// sum wraps to one less. Zero must not be stepped down.
float step(float v, int by) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(by));
}

TEST(InverseSearch, TheBranchEndsAtTheMinimumOfTheBeamwidthTerm) {
    const float end = branch_end();
    // Floats near 185 lie about 1.5e-5 apart, so the tolerance spans only a few of them.
    EXPECT_NEAR(end, 185.185185, 1e-4);
    // Past it the estimate rises: far enough out for single precision to show it.
    EXPECT_LT(estimate(end, 90), estimate(end + 5.0f, 90));
    EXPECT_LT(estimate(end, 90), estimate(end - 5.0f, 90));
}

struct wanted_case {
    float directivity;
    float theta;
};

TEST(InverseSearch, FoundBeamwidthIsNearestAmongItsNeighbours) {
    const wanted_case cases[] = {{5.64f, 90}, {5.64f, 60}, {20.0f, 90},   {3.0f, 45},
                                 {0.4f, 90},  {60.0f, 30}, {81.78f, 180}, {400.0f, 90}};
    for (const wanted_case& c : cases) {
        const inverse_outcome o = find_beamwidth(c.directivity, c.theta, k_degrees_to_radians);
        ASSERT_EQ(o.kind, inverse_kind::found) << c.directivity << " at " << c.theta;
        EXPECT_LE(o.beamwidth, branch_end());
        // Exact equality holds only if the search reports the estimate of the very beamwidth it
        // returns.
        EXPECT_EQ(o.directivity, estimate(o.beamwidth, c.theta));
        const float miss = std::fabs(o.directivity - c.directivity);
        for (int by : {-1, 1}) {
            const float neighbour = step(o.beamwidth, by);
            // The upper neighbour of a result at the branch end lies outside the search, so it is
            // not compared.
            if (neighbour <= branch_end()) {
                // A tie is allowed, since adjacent beamwidths can round to the same estimate.
                EXPECT_LE(miss, std::fabs(estimate(neighbour, c.theta) - c.directivity))
                    << c.directivity << " at " << c.theta << ", neighbour " << by;
            }
        }
    }
}

TEST(InverseSearch, AnEstimateOfTheBranchLeadsBackToABeamwidthWithExactlyThatEstimate) {
    for (float beamwidth : {1.0f, 10.0f, 30.0f, 90.0f, 150.0f}) {
        const float wanted = estimate(beamwidth, 90);
        const inverse_outcome o = find_beamwidth(wanted, 90, k_degrees_to_radians);
        ASSERT_EQ(o.kind, inverse_kind::found);
        EXPECT_EQ(o.directivity, wanted) << beamwidth;
        // Several beamwidths may share one estimate, so this one is held only to a relative 1e-4,
        // or 0.003 at 30 degrees.
        EXPECT_NEAR(o.beamwidth, beamwidth, beamwidth * 1e-4) << beamwidth;
    }
}

TEST(InverseSearch, OutOfReachGivesTheRangeTheEstimateCovers) {
    for (float wanted : {0.1f, -3.0f, 1000.0f}) {
        const inverse_outcome o = find_beamwidth(wanted, 90, k_degrees_to_radians);
        ASSERT_EQ(o.kind, inverse_kind::out_of_reach) << wanted;
        EXPECT_EQ(o.lowest, estimate(branch_end(), 90));
        // Bit pattern 1 is the smallest positive float, about 1.4e-45: on a falling branch the
        // highest estimate is there.
        EXPECT_EQ(o.highest, estimate(std::bit_cast<float>(1u), 90));
        EXPECT_TRUE(wanted < o.lowest || wanted > o.highest);
    }
}

TEST(InverseSearch, AThetaWithoutEstimatesSaysSo) {
    const inverse_outcome negative_sine = find_beamwidth(5, 270, k_degrees_to_radians);
    // Must stop the test on a mismatch, because the next line dereferences the error.
    ASSERT_EQ(negative_sine.kind, inverse_kind::math_failure);
    EXPECT_EQ(math_error_text(*negative_sine.error), "log10: DOMAIN error");
    EXPECT_EQ(find_beamwidth(5, 0, k_degrees_to_radians).kind, inverse_kind::infinite);
}

} // namespace
} // namespace omnidir
