// The estimate's 64-bit sine and logarithm against MPFR's correctly rounded values: a strided
// sample of the exhaustive sweep (tests/sweep/extended_math_sweep.cpp), the values where the
// ways they compute meet, and the steps back to double precision.
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include "numbers/extended_log10.h"
#include "numbers/extended_real.h"
#include "numbers/extended_sine.h"
#include "tests/support/estimate_arguments.h"

namespace omnidir {
namespace {

using namespace test_arguments;

// Every 65,521st pattern (a prime stride, so that every exponent and sign is met) of the sweep.
TEST(ExtendedMath, StridedSampleOfEveryPatternMatchesTheCorrectlyRoundedReference) {
    reference ref;
    int sines = 0;
    int logarithms = 0;
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 65521) {
        const pattern_check c = check_pattern(ref, static_cast<std::uint32_t>(b), false);
        sines += c.sines;
        logarithms += c.logarithms;
        ASSERT_EQ(c.mismatch, checked_function::none)
            << std::hex << b << " " << function_name(c.mismatch);
    }
    EXPECT_GT(sines, 60000);
    EXPECT_GT(logarithms, 45000);
}

// The wide attempts alone, which the first attempts leave the arguments they cannot decide to:
// every 65,521st pattern's sine and logarithms, as the estimate forms them.
TEST(ExtendedMath, StridedSampleOfTheWideAttemptsMatchesTheCorrectlyRoundedReference) {
    reference ref;
    int checked = 0;
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 65521) {
        const auto bits = static_cast<std::uint32_t>(b);
        if (const std::optional<double> a = sine_argument(bits)) {
            const extended_real x = reduced_sine_argument(*a);
            const extended_real s = extended_sine_wide(x);
            ASSERT_EQ(s, ref.sine(x)) << std::hex << b;
            ++checked;
            const double r = s.is_zero() ? 0.0 : std::fabs(reciprocal_to_double(s));
            if (r != 0.0 && !std::isinf(r)) {
                ASSERT_EQ(extended_log10_wide(r), ref.log10(r)) << std::hex << b;
                ++checked;
            }
        }
        if (const std::optional<double> q = beamwidth_log_argument(bits)) {
            ASSERT_EQ(extended_log10_wide(*q), ref.log10(*q)) << std::hex << b;
            ++checked;
        }
    }
    EXPECT_GT(checked, 105000);
}

// No argument the estimate gives the sine is left to the wide attempts (the sweep of the first
// attempts finds none), but 64-bit values within 2^-64.3 of a multiple of pi/2 are: their rest f
// after the reduction has more than 64 leading zero bits. The nearest 64-bit value to k pi/2, for
// k up to 4096, and its neighbours; where the first attempt gives up, the sine must still be
// MPFR's.
TEST(ExtendedMath, SinesTheFirstAttemptLeavesToTheWideOnesMatchTheReference) {
    reference ref;
    mpfr_t v;
    mpfr_init2(v, 256);
    mpz_t z;
    mpz_init(z);
    int left = 0;
    for (unsigned long k = 1; k <= 4096; ++k) {
        mpfr_const_pi(v, MPFR_RNDN);
        mpfr_mul_ui(v, v, k, MPFR_RNDN);
        mpfr_div_2ui(v, v, 1, MPFR_RNDN);
        const int e = static_cast<int>(mpfr_get_exp(v)); // k pi/2 = 0.1... 2^e
        mpfr_mul_2si(v, v, 64 - e, MPFR_RNDN);
        mpfr_get_z(z, v, MPFR_RNDN); // the nearest whole number: 2^63 <= it <= 2^64
        if (mpz_sizeinbase(z, 2) > 64)
            continue; // rounded up to 2^64
        const std::uint64_t nearest = mpz_get_ui(z);
        for (std::uint64_t s = nearest - 2; s <= nearest + 2; ++s) {
            if ((s >> 63) == 0)
                continue;
            extended_real x;
            x.significand = s;
            x.exponent = e;
            if (extended_sine_fast(x))
                continue;
            ++left;
            ASSERT_EQ(extended_sine(x), ref.sine(x)) << k << " " << std::hex << s;
            x.negative = true;
            ASSERT_EQ(extended_sine(x), ref.sine(x)) << k << " -" << std::hex << s;
        }
    }
    mpz_clear(z);
    mpfr_clear(v);
    EXPECT_GT(left, 0);
}

TEST(ExtendedMath, TheSampleCatchesALogarithmOneUnitOff) {
    reference ref;
    int caught = 0;
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 65521 * 64)
        caught += check_pattern(ref, static_cast<std::uint32_t>(b), true).mismatch !=
                  checked_function::none;
    EXPECT_GT(caught, 450); // every pattern with a logarithm: about half of them
}

// Dense where the sine's reduction and series change hands, and where the logarithm's table
// rows meet: pi/4 (no reduction below, n = 1 above), 3 pi/4, pi/2, pi, near multiples of pi/2
// far out, 2^63 and 2^64 (the pre-reduction), the smallest and largest doubles.
TEST(ExtendedMath, ArgumentsWhereTheWaysMeetMatchTheReference) {
    reference ref;
    const double centres[] = {0.7853981633974483,
                              2.356194490192345,
                              1.5707963267948966,
                              3.141592653589793,
                              6.283185307179586,
                              1.0e10,
                              355.0,
                              710.0,
                              0x1p62,
                              0x1p63,
                              0x1.fffffffffffffp63,
                              1.0e19,
                              5e-324,
                              1.7976931348623157e308};
    for (double c : centres) {
        double x = c;
        for (int i = 0; i < 64; ++i)
            x = std::nextafter(x, 0.0);
        for (int i = 0; i < 128 && std::isfinite(x); ++i, x = std::nextafter(x, INFINITY)) {
            for (double v : {x, -x}) {
                const extended_real arg = reduced_sine_argument(v);
                ASSERT_EQ(sine_outcome(to_extended(v)).value, ref.sine(arg)) << std::hexfloat << v;
            }
            if (x > 0.0) {
                ASSERT_EQ(extended_log10(x), ref.log10(x)) << std::hexfloat << x;
            }
        }
    }
    // The logarithm around sqrt(2), 1 and the table's row edges (i/128 + 1/256).
    for (int i = 90; i <= 182; ++i) {
        double x = (i + 0.5) / 128.0;
        for (int k = 0; k < 16; ++k)
            x = std::nextafter(x, 0.0);
        for (int k = 0; k < 32; ++k, x = std::nextafter(x, INFINITY))
            ASSERT_EQ(extended_log10(x), ref.log10(x)) << std::hexfloat << x;
    }
}

TEST(ExtendedMath, PowersOfTenHaveExactLogarithms) {
    double p = 1.0;
    for (int k = 0; k <= 22; ++k, p *= 10.0) {
        EXPECT_EQ(extended_log10(p), to_extended(static_cast<double>(k))) << k;
        EXPECT_EQ(ten_times_to_double(extended_log10(p)), 10.0 * k);
    }
    reference ref;
    EXPECT_EQ(extended_log10(1e23), ref.log10(1e23)); // 10^23 is no double
    EXPECT_EQ(extended_log10(0.1), ref.log10(0.1));
}

TEST(ExtendedMath, SineKeepsTheSignOfZeroAndTheLogarithmItsInfinity) {
    const extended_real minus_zero = extended_sine(to_extended(-0.0));
    EXPECT_TRUE(minus_zero.is_zero());
    EXPECT_TRUE(minus_zero.negative);
    EXPECT_EQ(reciprocal_to_double(minus_zero), -INFINITY);
    EXPECT_EQ(reciprocal_to_double(extended_sine(to_extended(0.0))), INFINITY);
    EXPECT_EQ(extended_log10(INFINITY), to_extended(INFINITY));
    EXPECT_EQ(ten_times_to_double(extended_log10(INFINITY)), INFINITY);
}

// The steps back to double precision round once: a 64-bit value halfway between two doubles
// goes to the even one, and anything beyond half a unit decides.
TEST(ExtendedMath, StepsToDoubleRoundOnceToNearestEven) {
    auto value = [](std::uint64_t significand, int exponent) {
        extended_real x;
        x.significand = significand;
        x.exponent = exponent;
        return x;
    };
    const std::uint64_t one = std::uint64_t{1} << 63;
    const std::uint64_t half_ulp = std::uint64_t{1} << 10;             // bit 10: half a double unit
    EXPECT_EQ(to_double(value(one | half_ulp, 1)), 1.0);               // tie to even
    EXPECT_EQ(to_double(value(one | 3 * half_ulp, 1)), 1.0 + 0x1p-51); // tie to even
    EXPECT_EQ(to_double(value(one | (half_ulp + 1), 1)), 1.0 + 0x1p-52); // above half
    // 10 (1 + 2^-55) = 10 + 10 2^-55: 10 2^-55 is below half a unit of 10 (2^-50).
    EXPECT_EQ(ten_times_to_double(value(one | (one >> 55), 1)), 10.0);
    // 1 / (1 + 2^-63): just below 1, nearer 1 than 1 - 2^-53.
    EXPECT_EQ(reciprocal_to_double(value(one | 1, 1)), 1.0);
    // 1 / (1 - 2^-54) = 1 + 2^-54 + ...: above the tie 1 + 2^-53? No: below, rounds to 1.
    EXPECT_EQ(reciprocal_to_double(value(~std::uint64_t{0} << 10 >> 10 | (one), 1)),
              1.0 / to_double(value(~std::uint64_t{0} << 10 >> 10 | (one), 1)));
    // The reciprocal is the 53-bit rounding of the exact quotient, not of a 64-bit one: with s
    // just below 2/3, 1/s is within 2^-66 of 1.5 + a tie; against MPFR.
    reference ref;
    for (std::uint64_t s = 0xAAAAAAAAAAAAAAA0u; s <= 0xAAAAAAAAAAAAAAB0u; ++s) {
        const extended_real x = value(s, 0);
        EXPECT_EQ(reciprocal_to_double(x), ref.reciprocal(x)) << std::hex << s;
        EXPECT_EQ(ten_times_to_double(x), ref.ten_times(x)) << std::hex << s;
    }
}

} // namespace
} // namespace omnidir
