// The table tool's estimate from kept terms: the dialog's estimate, bit for bit and error for
// error, however the values repeat or crowd the memo's slots.
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "numbers/directivity.h"
#include "table/estimate_memo.h"

namespace omnidir::table {
namespace {

::testing::AssertionResult same_outcome(float beamwidth, float theta, const estimate_outcome& got) {
    const estimate_outcome want = estimate_directivity(beamwidth, theta, k_degrees_to_radians);
    const bool same_error = want.error.has_value() == got.error.has_value() &&
                            (!want.error || (want.error->function == got.error->function &&
                                             want.error->kind == got.error->kind));
    // The value only counts without an error, and then to the bit (NaN and -0 included).
    if (same_error && (want.error || std::bit_cast<std::uint32_t>(want.value) ==
                                         std::bit_cast<std::uint32_t>(got.value)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "beamwidth 0x" << std::hex << std::bit_cast<std::uint32_t>(beamwidth) << ", Theta 0x"
           << std::bit_cast<std::uint32_t>(theta) << ": estimate 0x"
           << std::bit_cast<std::uint32_t>(want.value) << (want.error ? " (error)" : "")
           << ", memo 0x" << std::bit_cast<std::uint32_t>(got.value)
           << (got.error ? " (error)" : "");
}

// The edges of both terms: a zero (an infinite term), the beamwidth's root at 1/0.0027 and
// beyond it (the logarithm's domain), NaN and the infinities, subnormals, the angles that are
// first reduced (2^63 radians and more), Theta 180 (a sine of about 1.7e-8), and pairs that keep
// the old estimate, named by the beamwidth and the aiming term.
constexpr std::uint32_t k_edge_beamwidths[] = {
    0x00000000u, 0x80000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x01B0E8DEu,
    0x053DACF4u, 0x0E30AF65u, 0x315477A2u, 0x3F800000u, 0x41F00000u, 0x42B40000u,
    0x43340000u, 0x43B92F67u, 0x43B92F68u, 0x43B92F69u, 0x43C80000u, 0x7F7FFFFFu,
    0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xBF800000u, 0xC2B40000u};
constexpr std::uint32_t k_edge_thetas[] = {
    0x00000000u, 0x80000000u, 0x00000001u, 0x00800000u, 0x3A83126Fu, 0x3F800000u,
    0x42B40000u, 0x43340000u, 0xC3340000u, 0x43B40000u, 0x4640E400u, 0x5F000000u,
    0x60800000u, 0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xC9EFE2F0u,
    0xEAB59EEBu, 0x614B9140u, 0xD216ECCEu, 0x51ED4262u, 0x466D9E47u, 0x48CD5BBBu};

TEST(EstimateMemo, EdgesGiveTheDialogsEstimateOnFirstUseAndAgain) {
    estimate_memo memo;
    for (int round = 0; round < 2; ++round) { // the second round finds every term kept
        for (const std::uint32_t b : k_edge_beamwidths) {
            for (const std::uint32_t t : k_edge_thetas) {
                const float beamwidth = std::bit_cast<float>(b);
                const float theta = std::bit_cast<float>(t);
                EXPECT_TRUE(same_outcome(beamwidth, theta, memo.estimate(beamwidth, theta)));
            }
        }
    }
}

// Every pair the old estimate keeps comes out of the memo with the kept value: the beamwidths
// of the table with the Theta of the first pair of each (as the table's comments give them).
TEST(EstimateMemo, KeptPairsKeepTheirEstimate) {
    const std::uint32_t pairs[][2] = {{0x01B0E8DEu, 0xC9EFE2F0u}, {0x02A492AAu, 0xEAB59EEBu},
                                      {0x0355CC70u, 0x614B9140u}, {0x053DACF4u, 0xD216ECCEu},
                                      {0x053DACF4u, 0x51ED4262u}, {0x0E30AF65u, 0x471DE0F2u},
                                      {0x315477A2u, 0x466D9E47u}};
    estimate_memo memo;
    for (const auto& p : pairs) {
        const float beamwidth = std::bit_cast<float>(p[0]);
        const float theta = std::bit_cast<float>(p[1]);
        const estimate_outcome plain = estimate_directivity(beamwidth, theta, k_degrees_to_radians);
        ASSERT_FALSE(plain.error);
        const estimate_outcome sum = {
            static_cast<float>(beamwidth_term(beamwidth).value +
                               static_cast<double>(aiming_term(theta, k_degrees_to_radians).value)),
            std::nullopt};
        EXPECT_NE(std::bit_cast<std::uint32_t>(plain.value),
                  std::bit_cast<std::uint32_t>(sum.value))
            << "not a kept pair: 0x" << std::hex << p[0] << " 0x" << p[1];
        EXPECT_TRUE(same_outcome(beamwidth, theta, memo.estimate(beamwidth, theta)));
    }
}

// Strided over every bit pattern of each input, so that each memo slot is taken by one value
// after another: the terms of the pairs met again after others took their slots.
TEST(EstimateMemo, StridedSweepOfBothInputsThroughCrowdedSlots) {
    constexpr std::uint32_t k_stride = 0x9E3779B1u; // odd: the walk visits distinct patterns
    constexpr int k_values = 6000;                  // more than the memo's slots
    constexpr int k_partners = 8;
    std::vector<float> values;
    std::uint32_t bits = 0x3F800000u;
    for (int i = 0; i < k_values; ++i, bits += k_stride)
        values.push_back(std::bit_cast<float>(bits));
    // And the values a file of two decimals holds, which share their slots' neighbourhoods.
    for (int i = 0; i < k_values; ++i)
        values.push_back(static_cast<float>(5 + i % 175) + static_cast<float>(i % 100) / 100.0f);
    estimate_memo memo;
    int failures = 0;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < values.size() && failures < 10; ++i) {
            for (int k = 0; k < k_partners; ++k) {
                const float beamwidth = values[i];
                const float theta =
                    values[(i * 7 + static_cast<std::size_t>(k) * 977) % values.size()];
                const ::testing::AssertionResult same =
                    same_outcome(beamwidth, theta, memo.estimate(beamwidth, theta));
                if (!same) {
                    ADD_FAILURE() << same.message();
                    ++failures;
                }
                const ::testing::AssertionResult swapped =
                    same_outcome(theta, beamwidth, memo.estimate(theta, beamwidth));
                if (!swapped) {
                    ADD_FAILURE() << swapped.message();
                    ++failures;
                }
            }
        }
    }
}

} // namespace
} // namespace omnidir::table
