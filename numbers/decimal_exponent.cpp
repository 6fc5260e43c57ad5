// The proofs, at compile time, that the decade table and the estimate of floor(log10) of a power
// of two are exact. Nothing here runs.
#include "numbers/decimal_exponent.h"

#include <cstdint>

#include "numbers/wide_integer.h"

namespace omnidir::digit_layer {
namespace {

// Each entry is proved at compile time: it reaches its power of ten and the float below it
// does not. The proof is split so that no single constant evaluation grows too long.
constexpr bool decade_starts_are_exact(int first_decade, int last_decade) {
    for (int k = first_decade; k <= last_decade; ++k) {
        const std::uint32_t start = k_decade_start[k - k_lowest_decade];
        if (!at_least_power_of_ten(start, k) ||
            (start > 1 && at_least_power_of_ten(start - 1, k))) {
            return false;
        }
    }
    return true;
}
static_assert(decade_starts_are_exact(k_lowest_decade, -31));
static_assert(decade_starts_are_exact(-30, -16));
static_assert(decade_starts_are_exact(-15, -1));
static_assert(decade_starts_are_exact(0, 14));
static_assert(decade_starts_are_exact(15, 29));
static_assert(decade_starts_are_exact(30, k_highest_decade));

// The float 2^t, for the top binary digits a float can have.
constexpr std::uint32_t power_of_two_bits(int t) {
    if (t >= 1 - k_exponent_bias) {
        return static_cast<std::uint32_t>(t + k_exponent_bias) << k_fraction_bits;
    }
    return std::uint32_t{1} << (t - k_subnormal_unit_exponent);
}

constexpr bool log10_estimate_is_exact(int first_top_digit, int last_top_digit) {
    for (int t = first_top_digit; t <= last_top_digit; ++t) {
        const int k = floor_log10_of_power_of_two(t);
        const std::uint32_t bits = power_of_two_bits(t);
        if (!at_least_power_of_ten(bits, k) || at_least_power_of_ten(bits, k + 1)) {
            return false;
        }
    }
    return true;
}
// The estimate is floor(log10) of every power of two from 2^-149 to 2^127.
static_assert(log10_estimate_is_exact(k_subnormal_unit_exponent, -100));
static_assert(log10_estimate_is_exact(-99, -50));
static_assert(log10_estimate_is_exact(-49, 0));
static_assert(log10_estimate_is_exact(1, 50));
static_assert(log10_estimate_is_exact(51, 100));
static_assert(log10_estimate_is_exact(101, k_exponent_bias));

} // namespace
} // namespace omnidir::digit_layer
