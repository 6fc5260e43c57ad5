// The extended sine against the library's, bit for bit: a sample of the on-demand sweep over every
// single-precision Theta (tests/sweep/extended_sine_sweep.cpp), dense where the way it computes
// changes, spread thin everywhere else.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "dialog/extended_sine.h"
#include "tests/support/theta_angles.h"

namespace omnidir {
namespace {

using test_angles::argument_of;
using test_angles::finite_theta;
using test_angles::same_bits;

constexpr std::uint32_t k_sign = 0x8000'0000u;
constexpr std::uint32_t k_stride = 4099;     // a prime: every binade and low-bit pattern
constexpr std::uint32_t k_window = 1u << 14; // consecutive Thetas on each side of an edge

// Counts the Thetas in [first, last] (both signs) whose sine differs from the library's.
int mismatches(std::uint32_t first, std::uint32_t last, std::uint32_t stride) {
    int bad = 0;
    for (std::uint64_t b = first; b <= last; b += stride) {
        for (std::uint32_t sign : {0u, k_sign}) {
            const std::uint32_t bits = static_cast<std::uint32_t>(b) | sign;
            if (!finite_theta(bits))
                continue;
            const long double a = argument_of(bits);
            if (!same_bits(extended_sine(a), std::sin(a))) {
                ADD_FAILURE() << "Theta bits 0x" << std::hex << bits;
                if (++bad >= 10)
                    return bad;
            }
        }
    }
    return bad;
}

std::uint32_t bits_of(float theta) {
    return std::bit_cast<std::uint32_t>(theta);
}

TEST(ExtendedSine, MatchesTheLibraryOverASampleOfEverySinglePrecisionTheta) {
    EXPECT_EQ(mismatches(0, 0x7F7F'FFFFu, k_stride), 0);
}

struct edge {
    const char* name;
    float theta; // degrees
};

// Where the computation changes: the library's own reduction starts (45), the reduced argument
// is near zero (90, 180), the fast range ends on either side of 90 and below 180 (the reduced
// argument at 0.1484375 rad, 8.5044 degrees), the largest Theta within pi.
const edge k_edges[] = {
    {"quarter_pi", 45.0f},
    {"half_pi", 90.0f},
    {"pi", 180.0f},
    {"fast_range_below_90", 81.4956f},
    {"fast_range_above_90", 98.5044f},
    {"fast_range_below_180", 171.4956f},
    {"largest_within_pi", 180.0001f},
};

class ExtendedSineEdges : public ::testing::TestWithParam<edge> {};

TEST_P(ExtendedSineEdges, MatchTheLibraryOnEveryThetaAround) {
    const std::uint32_t centre = bits_of(GetParam().theta);
    EXPECT_EQ(mismatches(centre - k_window, centre + k_window, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Edges, ExtendedSineEdges, ::testing::ValuesIn(k_edges),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ExtendedSine, LargeAndNonFiniteArgumentsAreTheLibrarys) {
    constexpr long double k_infinity = std::numeric_limits<long double>::infinity();
    for (long double x : {4.0L, -1e10L, 0x1p70L}) {
        EXPECT_TRUE(same_bits(extended_sine(x), std::sin(x))) << static_cast<double>(x);
    }
    for (long double x : {k_infinity, -k_infinity, std::numeric_limits<long double>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(extended_sine(x))) << static_cast<double>(x);
}

} // namespace
} // namespace omnidir
