// The estimate to the bit, its worked values and the edges of its domain.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "dialog/math_error_report.h"
#include "numbers/directivity.h"
#include "numbers/extended_sine.h"
#include "numbers/fixed_field.h"
#include "numbers/kept_estimates.h"

namespace omnidir {
namespace {

// Computed in double from single-precision pi and rounded to single once, at the end. Built here
// from its parts so that the shared constant can be checked against it further down.
const float k_dtr =
    static_cast<float>(static_cast<double>(std::bit_cast<float>(0x40490FDBu)) / 180.0);

// Takes exactly seven characters, leading blanks included, so an expected text must be padded to
// the full width: 5.64 is written with three blanks before it. The eighth byte stays zero.
std::string field7(float v) {
    char f[8] = {};
    cvt_ieee_s_to_text_ex(v, 7, 2, 0, k_fixed_point, f);
    return std::string(f, 7);
}

TEST(Directivity, DegreesToRadiansFactorIsSlightlyBelowTheTrueValue) {
    // Single-precision pi lies above pi, yet the rounded quotient is 0.01745329238 against a true
    // 0.01745329252. So 180 degrees lands about 2.4e-8 short of pi, where the sine is still
    // positive, and Theta 180 has an estimate (81.78 for beamwidth 30) instead of a domain error.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(k_dtr), 0x3C8EFA35u);
}

struct worked_value {
    float beamw;
    float theta;
    const char* printed;
};

class WorkedValues : public ::testing::TestWithParam<worked_value> {};

TEST_P(WorkedValues, PrintWithTwoDecimalsAsTheDialogShowsThem) {
    const worked_value& w = GetParam();
    EXPECT_EQ(field7(estimate_or_end_run(w.beamw, w.theta, k_dtr)), w.printed)
        << w.beamw << " " << w.theta;
}

// Worked for beamwidth 30 at Theta 90: 101 / (30 - 0.0027 * 900) = 101 / 27.57 = 3.6634, and 10
// log10 of it is 5.64. Theta -200 is accepted because its sine equals that of 160 degrees, 0.342,
// which adds 4.66 dB and gives 10.30.
INSTANTIATE_TEST_SUITE_P(
    Estimate, WorkedValues,
    ::testing::Values(worked_value{30, 90, "   5.64"}, worked_value{10, 90, "  10.16"},
                      worked_value{60, 60, "   3.65"}, worked_value{90, 45, "   3.21"},
                      worked_value{20, 30, "  10.28"}, worked_value{100, 90, "   1.41"},
                      worked_value{1, 90, "  20.05"}, worked_value{30, 180, "  81.78"},
                      worked_value{30, 0.001f, "  53.22"}, worked_value{30, 12345, "   5.79"},
                      worked_value{30, 10, "  13.24"}, worked_value{30, -200, "  10.30"},
                      // Angles of 2^63 radians or more are first reduced by pi * 2^62.
                      worked_value{100, 3.1e38f, "   2.03"}, worked_value{30, 1e21f, "   6.84"}));

// The beamwidth term alone is the estimate at Theta 90, where the aiming term is ~1e-15 dB.
TEST(Directivity, LargestAcceptedBeamwidthGivesItsTerm) {
    // The divisor beamw - 0.0027 beamw^2 reaches zero near 1 / 0.0027 = 370.37. The next float up,
    // 0x43B92F68, already makes it negative and is one of the domain errors below.
    const float largest = std::bit_cast<float>(0x43B92F67u); // 370.3703308105469
    EXPECT_EQ(field7(estimate_or_end_run(largest, 90, k_dtr)), "  65.28");
}

TEST(Directivity, AimingTermIsRoundedToSingleBeforeTheSum) {
    // Rounding the aiming term to single first is what makes these bits; the one-rounding sum
    // must differ somewhere, or the test would not guard the rule.
    int differing = 0;
    // Theta runs from 0.0875 to 174.9125 and the beamwidth from 1 to 300, both inside the domain.
    // A pair outside it would end the whole test program, not just fail this test.
    for (int i = 1; i < 2000; ++i) {
        const float theta = static_cast<float>(i) * 0.0875f;
        const float beamw = 1.0f + static_cast<float>(i % 300);
        const float ours = estimate_or_end_run(beamw, theta, k_dtr);
        const double a = static_cast<double>(theta) * k_dtr;
        // The coefficient is the single 0.0027f widened to double. A plain 0.0027 is a different
        // number and would cause differences that have nothing to do with the rounding under test.
        const double once =
            10.0 * std::log10(1.0 / std::sin(a)) +
            10.0 * std::log10(101.0 / (beamw - (double(beamw) * beamw) * double(0.0027f)));
        differing += std::bit_cast<std::uint32_t>(ours) !=
                     std::bit_cast<std::uint32_t>(static_cast<float>(once));
    }
    EXPECT_GT(differing, 0);
}

struct domain_error_case {
    float beamw;
    float theta;
};

class DomainErrors : public ::testing::TestWithParam<domain_error_case> {};

TEST_P(DomainErrors, EndTheRunWithTheMathReportAndStatusThree) {
    const domain_error_case& c = GetParam();
    // The estimate runs in a child process, so the test program outlives the ending; the text is
    // matched against what the child writes to standard error.
    EXPECT_EXIT(estimate_or_end_run(c.beamw, c.theta, k_dtr), ::testing::ExitedWithCode(3),
                "run-time error M6201: MATH\r\r\n- log10: DOMAIN error");
}

// Each pair makes one logarithm's argument negative. Theta 181 has sine -0.0175, and 360 falls
// just short of a full turn because the factor is low, so its sine is slightly negative and not
// zero. Beamwidth 400 gives the divisor 400 - 432 = -32.
INSTANTIATE_TEST_SUITE_P(Estimate, DomainErrors,
                         ::testing::Values(domain_error_case{30, 181}, domain_error_case{30, 270},
                                           domain_error_case{30, 360}, domain_error_case{30, -10},
                                           domain_error_case{std::bit_cast<float>(0x43B92F68u), 90},
                                           domain_error_case{400, 90}, domain_error_case{-5, 90}));

TEST(Directivity, LargestArgumentsAreReducedByPiTimesTwoToThe62) {
    // The divisor itself leaves no remainder; a divisor twice as large would leave all of it.
    extended_real divisor;
    divisor.significand = k_pi_times_2_62;
    // With exponent 64 the significand counts as a whole number, pi * 2^62 or about 1.449e19,
    // which is above 2^63 (about 9.223e18). Exponent 63 halves it to about 7.244e18, below the
    // limit.
    divisor.exponent = 64;
    EXPECT_TRUE(checked_sine(divisor).is_zero());
    divisor.negative = true;
    const extended_real negative_zero = checked_sine(divisor);
    EXPECT_TRUE(negative_zero.is_zero());
    EXPECT_TRUE(negative_zero.negative); // the remainder keeps the argument's sign
    divisor.negative = false;
    divisor.exponent = 63; // below 2^63: not reduced
    EXPECT_FALSE(checked_sine(divisor).is_zero());
}

// The outcome form names the failing function and kind, and ends nothing.
struct outcome_case {
    float beamw;
    float theta;
    const char* text; // nullptr: a value
};

TEST(Directivity, OutcomeNamesTheMathErrorInsteadOfEndingTheRun) {
    const outcome_case cases[] = {
        {30, 90, nullptr},
        {30, 180, nullptr},
        {std::bit_cast<float>(0x43B92F67u), 90, nullptr},
        {30, 181, "log10: DOMAIN error"},
        {30, 360, "log10: DOMAIN error"},
        {30, -0.0f, "log10: DOMAIN error"},
        {std::bit_cast<float>(0x43B92F68u), 90, "log10: DOMAIN error"},
        {-5, 90, "log10: DOMAIN error"},
        {30, INFINITY, "sin: DOMAIN error"},
        {30, NAN, "sin: DOMAIN error"},
    };
    for (const outcome_case& c : cases) {
        const estimate_outcome o = estimate_directivity(c.beamw, c.theta, k_dtr);
        if (c.text == nullptr) {
            // Must stop the test here on an error: estimate_or_end_run below would otherwise end
            // the test program for the same pair.
            ASSERT_FALSE(o.error) << c.beamw << " " << c.theta;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(o.value),
                      std::bit_cast<std::uint32_t>(estimate_or_end_run(c.beamw, c.theta, k_dtr)));
        } else {
            // Guards the dereferences of the error that follow.
            ASSERT_TRUE(o.error) << c.beamw << " " << c.theta;
            EXPECT_EQ(math_error_text(*o.error), c.text);
            EXPECT_EQ(math_error_number(*o.error), 6201);
        }
    }
}

TEST(Directivity, ZeroInputsGiveAnInfiniteEstimateWithoutAMathError) {
    // Dividing by a positive zero gives plus infinity, whose logarithm is infinite without an
    // error. Theta -0.0 gives minus infinity instead, hence its domain error in the cases above.
    for (const auto& [beamw, theta] : {std::pair{0.0f, 90.0f}, std::pair{30.0f, 0.0f}}) {
        const estimate_outcome o = estimate_directivity(beamw, theta, k_dtr);
        EXPECT_FALSE(o.error);
        EXPECT_EQ(o.value, INFINITY);
    }
}

TEST(Directivity, TheDialogsFactorIsTheSharedOne) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(k_degrees_to_radians),
              std::bit_cast<std::uint32_t>(k_dtr));
}

TEST(Directivity, LogarithmOutcomeTellsSingularityFromDomain) {
    // A zero of either sign is the singularity, numbered 6202, and not the domain error 6201 of a
    // negative argument.
    const math_outcome zero = log10_outcome(-0.0);
    ASSERT_TRUE(zero.error);
    EXPECT_EQ(math_error_text(*zero.error), "log10: SING error");
    EXPECT_EQ(math_error_number(*zero.error), 6202);
    EXPECT_FALSE(log10_outcome(INFINITY).error);
    // 1e30 is far above 2^63, so it is reduced first; only an infinity or a NaN has no sine.
    EXPECT_FALSE(sine_outcome(to_extended(1e30)).error);
}

TEST(Directivity, SineOfAnInfinityIsItsDomainError) {
    EXPECT_EXIT(checked_sine(to_extended(INFINITY)), ::testing::ExitedWithCode(3),
                "sin: DOMAIN error");
}

TEST(Directivity, LogarithmOfZeroIsItsSingularity) {
    // Both kinds of math error end with status 3, so only the report's number and text tell them
    // apart.
    EXPECT_EXIT(checked_log10(0.0), ::testing::ExitedWithCode(3),
                "run-time error M6202: MATH\r\r\n- log10: SING error");
    EXPECT_EQ(checked_log10(INFINITY), to_extended(INFINITY));
}

// Where the estimate's own functions moved a result far enough to show at two decimals, the pair
// keeps version 1.0.0's value (these print 105.14, 162.99 and 391.91 by the new functions alone).
TEST(Directivity, PairsThatWouldChangeAtTwoDecimalsKeepTheirOldValue) {
    // The first estimate, 0x42D24A3E, is about 105.145004 and prints as 105.15; one unit lower,
    // about 105.144997, would print as 105.14. Inputs are bit patterns because a kept pair is
    // matched by its exact floats.
    const struct {
        std::uint32_t beamw;
        std::uint32_t theta;
        std::uint32_t estimate;
        const char* printed;
    } cases[] = {
        {0x315477A2u, 0x466D9E47u, 0x42D24A3Eu, " 105.15"},
        {0x27B6AEF1u, 0xFAA4C141u, 0x4322FEB9u, " 163.00"},
        {0x01B0E8DEu, 0xC9EFE2F0u, 0x43C3F51Fu, " 391.92"},
    };
    for (const auto& c : cases) {
        const float v = estimate_or_end_run(std::bit_cast<float>(c.beamw),
                                            std::bit_cast<float>(c.theta), k_dtr);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v), c.estimate) << std::hex << c.beamw;
        EXPECT_EQ(field7(v), c.printed);
    }
    // A neighbouring beamwidth is no kept pair.
    EXPECT_FALSE(
        kept_estimate(std::bit_cast<float>(0x315477A3u), std::bit_cast<float>(0x3B801C07u)));
}

} // namespace
} // namespace omnidir
