// The first attempts of the estimate's sine and logarithm against their wide attempts: a strided
// sample of the exhaustive sweep (tests/sweep/fast_against_wide_sweep.cpp), and the arguments
// where the first attempts take their own ways. The wide attempts are held against MPFR in
// tests/extended_math_test.cpp.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "numbers/extended_log10.h"
#include "numbers/extended_real.h"
#include "numbers/extended_sine.h"
#include "tests/support/fast_against_wide.h"

namespace omnidir {
namespace {

using namespace test_arguments;

// Every 65,521st pattern (a prime stride, so that every exponent and sign is met) of the sweep.
TEST(ExtendedAttempts, StridedSampleOfEveryPatternDecidesAsTheWideAttempts) {
    int sines = 0;
    int logarithms = 0;
    int decided = 0;
    int roundings = 0;
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 65521) {
        const fast_check c =
            check_fast_against_wide(static_cast<std::uint32_t>(b), wrong_bit::none);
        sines += c.sines;
        logarithms += c.logarithms;
        decided += c.sines_decided + c.logarithms_decided;
        roundings += c.roundings;
        ASSERT_FALSE(c.mismatch) << std::hex << b << " " << attempted_name(c.mismatch->function);
    }
    EXPECT_GT(sines, 60000);
    EXPECT_GT(logarithms, 45000);
    EXPECT_EQ(decided, sines + logarithms); // the wide attempts are for a few in billions
    EXPECT_EQ(roundings, sines + logarithms);
}

TEST(ExtendedAttempts, TheSampleCatchesAFirstAttemptOneUnitOff) {
    int caught = 0;
    int patterns = 0;
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 65521 * 64, ++patterns)
        caught += check_fast_against_wide(static_cast<std::uint32_t>(b), wrong_bit::first_attempts)
                          .mismatch
                      ? 1
                      : 0;
    EXPECT_GT(caught, patterns * 9 / 10); // all but the Thetas that are not finite
}

TEST(ExtendedAttempts, TheSampleCatchesAStepToDoubleOneUnitOff) {
    int caught = 0;
    int patterns = 0;
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 65521 * 64, ++patterns) {
        const fast_check c =
            check_fast_against_wide(static_cast<std::uint32_t>(b), wrong_bit::roundings);
        if (c.mismatch && (c.mismatch->function == attempted::reciprocal ||
                           c.mismatch->function == attempted::ten_times))
            ++caught;
    }
    EXPECT_GT(caught, patterns * 9 / 10);
}

// Where the first attempts change their way: the logarithm near 1 (the series alone, with u as
// small as one unit), at the powers of two (e ln 2 alone), at the two tables' row edges and beside
// the exact powers of ten; the sine at its smallest arguments (w below the fixed point's last
// place), at pi/4 (where the reduction starts), near multiples of pi/2 and at the largest reduced
// arguments (e = 64).
TEST(ExtendedAttempts, WaysOfTheFirstAttemptsMeetTheWideAttempts) {
    auto same_log = [](double x) {
        const std::optional<extended_real> fast = extended_log10_fast(x);
        return !fast || *fast == extended_log10_wide(x);
    };
    auto same_sine = [](const extended_real& x) {
        const std::optional<extended_real> fast = extended_sine_fast(x);
        return !fast || *fast == extended_sine_wide(x);
    };
    int decided = 0;
    int checked = 0;
    auto around = [&](double centre, int steps, auto check) {
        double x = centre;
        for (int i = 0; i < steps; ++i)
            x = std::nextafter(x, 0.0);
        for (int i = 0; i < 2 * steps + 1 && std::isfinite(x); ++i) {
            EXPECT_TRUE(check(x)) << std::hexfloat << x;
            ++checked;
            x = std::nextafter(x, INFINITY);
        }
    };
    auto log_at = [&](double x) {
        decided += extended_log10_fast(x) ? 1 : 0;
        return same_log(x);
    };
    auto sine_at = [&](double x) {
        const extended_real v = reduced_sine_argument(x);
        decided += extended_sine_fast(v) ? 1 : 0;
        return same_sine(v);
    };
    around(1.0, 256, log_at);
    for (int k = -1072; k <= 1023; k += 13)
        around(std::ldexp(1.0, k), 2, log_at);
    for (int i = 90; i <= 182; ++i)
        around((i + 0.5) / 128.0, 4, log_at);
    for (int j = -107; j <= 106; ++j) // the second table's row edges, near 1
        around(1.0 + (j + 0.5) / 16384.0, 4, log_at);
    double power = 1.0;
    for (int k = 0; k <= 22; ++k, power *= 10.0)
        around(power, 3, log_at);
    around(std::sqrt(2.0), 8, log_at);
    around(std::sqrt(0.5), 8, log_at);
    around(1.7976931348623157e308, 8, log_at);
    for (double c : {5e-324, 1e-300, 1e-20, 0x1p-64, 0x1p-32, 0.7853981633974483, 1.0,
                     1.5707963267948966, 3.141592653589793, 4.71238898038469, 6.283185307179586,
                     1e10, 0x1p62, 0x1.fffffffffffffp63}) {
        around(c, 64, sine_at);
        around(-c, 64, sine_at);
    }
    // Whole numbers below 2^64 with every bit set, as the reduction by pi * 2^62 leaves them.
    for (std::uint64_t s = ~std::uint64_t{0}; s > ~std::uint64_t{0} - 4096; --s) {
        extended_real x;
        x.significand = s;
        x.exponent = 64;
        decided += extended_sine_fast(x) ? 1 : 0;
        EXPECT_TRUE(same_sine(x)) << std::hex << s;
        ++checked;
    }
    EXPECT_EQ(decided, checked); // none of them so close to a halfway point
}

// Where the steps to double change their way: the reciprocal of a power of two (exactly the next
// binade's first double), of the largest significands and of those near the ties of 1/s; ten
// times the significands at the edge between 67 and 68 bits of product, and at the product's
// ties; and the exponents at the ends of the normal range, where the general cut takes over.
TEST(ExtendedAttempts, StepsToDoubleMeetTheReferenceWhereTheyChangeTheirWay) {
    const std::uint64_t top = std::uint64_t{1} << 63;
    std::vector<std::uint64_t> significands;
    auto near = [&](std::uint64_t centre, std::uint64_t spread) {
        for (std::uint64_t d = 0; d <= spread; ++d) {
            significands.push_back(centre - d);
            significands.push_back(centre + d);
        }
    };
    near(top + 64, 64);               // from 2^63, whose reciprocal is the next binade's
    near(~std::uint64_t{0} - 64, 64); // up to the largest significand
    near(0xAAAAAAAAAAAAAAABu, 64);    // near 2/3: 1/s close to 1.5 plus a tie
    near(0xCCCCCCCCCCCCCCCDu, 64);    // 10 s about 2^67, at 0.8 2^64
    // 10 s exactly halfway between two doubles, with an even and an odd last kept bit: 14 bits
    // dropped below 0.8 2^64, 15 from there on.
    for (std::uint64_t k = 0; k < 2048; ++k) {
        for (const std::uint64_t odd : {1u, 3u}) {
            significands.push_back(top | (k << 20) | (odd << 12));
            significands.push_back(0xD000000000000000u | (k << 20) | (odd << 13));
        }
    }
    for (std::uint64_t k = 0; k < 4096; ++k)
        significands.push_back(top | (k * 0x9E3779B97F4A7C15u >> 1));
    int checked = 0;
    for (const int exponent : {-1090, -1075, -1074, -1073, -1030, -1025, -1024, -1022, -1021, -1020,
                               -1019, -64,   -1,    0,     1,     2,     64,    1000,  1018,  1019,
                               1020,  1021,  1022,  1023,  1024,  1025,  1026,  1040}) {
        for (const bool negative : {false, true}) {
            for (const std::uint64_t s : significands) {
                extended_real x;
                x.negative = negative;
                x.exponent = exponent;
                x.significand = s;
                ASSERT_TRUE(same_double(reciprocal_to_double(x), reference_reciprocal(x)))
                    << std::hex << s << std::dec << " " << exponent;
                ASSERT_TRUE(same_double(ten_times_to_double(x), reference_ten_times(x)))
                    << std::hex << s << std::dec << " " << exponent;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300000);
    for (const extended_real::kind k :
         {extended_real::kind::infinite, extended_real::kind::not_a_number}) {
        for (const bool negative : {false, true}) {
            extended_real x;
            x.what = k;
            x.negative = negative;
            EXPECT_TRUE(same_double(reciprocal_to_double(x), reference_reciprocal(x)));
            EXPECT_TRUE(same_double(ten_times_to_double(x), reference_ten_times(x)));
        }
    }
    for (const bool negative : {false, true}) {
        extended_real zero;
        zero.negative = negative;
        EXPECT_TRUE(same_double(reciprocal_to_double(zero), reference_reciprocal(zero)));
        EXPECT_TRUE(same_double(ten_times_to_double(zero), reference_ten_times(zero)));
    }
}

// The first attempts give no value where nothing is attempted but the one the estimate
// answers at once: zeros keep their sign, plus infinity and the powers of ten are exact.
TEST(ExtendedAttempts, AnswersBeforeTheAttemptsAreTheSame) {
    EXPECT_EQ(extended_sine_fast(to_extended(-0.0)), to_extended(-0.0));
    EXPECT_EQ(extended_sine_wide(to_extended(-0.0)), to_extended(-0.0));
    EXPECT_EQ(extended_log10_fast(INFINITY), to_extended(INFINITY));
    EXPECT_EQ(extended_log10_wide(INFINITY), to_extended(INFINITY));
    EXPECT_EQ(extended_log10_fast(1e22), to_extended(22.0));
    EXPECT_EQ(extended_log10_wide(1e22), to_extended(22.0));
}

} // namespace
} // namespace omnidir
