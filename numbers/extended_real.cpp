// The exact steps from a 64-bit value to a double.
#include "numbers/extended_real.h"

#include <bit>
#include <cmath>
#include <limits>

#include "numbers/wide_real.h"

namespace omnidir {
namespace {

using extended::u128;

constexpr int k_double_digits = 53;
constexpr int k_exponent_bias = 1023;
constexpr int k_biased_exponent_limit = 2047; // all ones: the infinities and not-a-numbers
// The exponents e of s 2^(e - 64) whose product with ten is a normal double: 10 s 2^(e - 64)
// lies in [2^(e + 2), 2^(e + 4)).
constexpr int k_min_scaled_exponent = -1020;
constexpr int k_max_scaled_exponent = 1019;

int bit_length(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0)
        return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// (value + a positive amount below one unit, when inexact) * 2^scale, rounded to nearest
// double, ties to even. An inexact value has more than 54 bits, so that the amount is below the
// bits it drops; the result must fall in the double's normal range, where its bits are the
// 53-bit integer's and the exponent's (std::ldexp, exact there too, is left for anything outside,
// which the estimate never gives).
double rounded(bool negative, u128 value, bool inexact, int scale) {
    if (value == 0)
        return negative ? -0.0 : 0.0;
    const int length = bit_length(value);
    std::uint64_t kept = 0;
    if (length <= k_double_digits) {
        kept = static_cast<std::uint64_t>(value) << (k_double_digits - length);
        scale -= k_double_digits - length;
    } else {
        const int drop = length - k_double_digits;
        bool up = false;
        if (drop < 64) { // every value of the estimate's: the bits dropped lie in the low word
            const auto low = static_cast<std::uint64_t>(value);
            const auto high = static_cast<std::uint64_t>(value >> 64);
            kept = (low >> drop) | (high << (64 - drop));
            const std::uint64_t rest = low & ((std::uint64_t{1} << drop) - 1);
            const std::uint64_t half = std::uint64_t{1} << (drop - 1);
            up = rest > half || (rest == half && (inexact || (kept & 1) != 0));
        } else {
            kept = static_cast<std::uint64_t>(value >> drop);
            const u128 rest = value & ((u128{1} << drop) - 1);
            const u128 half = u128{1} << (drop - 1);
            up = rest > half || (rest == half && (inexact || (kept & 1) != 0));
        }
        if (up)
            ++kept; // 2^53 at most, still exact
        scale += drop;
        if ((kept >> k_double_digits) != 0) {
            kept >>= 1;
            ++scale;
        }
    }
    // kept in [2^52, 2^53): the value is kept 2^scale.
    const int biased = scale + (k_double_digits - 1) + k_exponent_bias;
    if (biased <= 0 || biased >= k_biased_exponent_limit) {
        const double magnitude = std::ldexp(static_cast<double>(kept), scale);
        return negative ? -magnitude : magnitude;
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(negative) << 63) |
                               (static_cast<std::uint64_t>(biased) << (k_double_digits - 1)) |
                               (kept & ((std::uint64_t{1} << (k_double_digits - 1)) - 1));
    return std::bit_cast<double>(bits);
}

// m 2^(scale - 52), m a whole number in [2^52, 2^53] (2^53 the first of the next binade), as a
// double, when it lies in the normal range.
bool normal_bits(bool negative, std::uint64_t m, int scale, double& out) {
    const int biased = scale + k_exponent_bias; // of m's binade [2^52, 2^53)
    if (biased <= 0 || biased + 1 >= k_biased_exponent_limit)
        return false;
    // m's top bit adds one to the exponent field (2^53 adds two).
    const std::uint64_t bits = (static_cast<std::uint64_t>(negative) << 63) +
                               (static_cast<std::uint64_t>(biased - 1) << (k_double_digits - 1)) +
                               m;
    out = std::bit_cast<double>(bits);
    return true;
}

} // namespace

extended_real to_extended(double x) {
    extended_real r;
    r.negative = std::signbit(x);
    if (std::isnan(x)) {
        r.what = extended_real::kind::not_a_number;
        return r;
    }
    if (std::isinf(x)) {
        r.what = extended_real::kind::infinite;
        return r;
    }
    if (x == 0.0)
        return r;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = biased - 1075; // x = fraction * 2^exponent
    if (biased != 0)
        fraction |= std::uint64_t{1} << 52;
    else
        exponent = -1074;
    const int shift = std::countl_zero(fraction);
    r.significand = fraction << shift;
    r.exponent = exponent + 64 - shift;
    return r;
}

double to_double(const extended_real& x) {
    if (x.what == extended_real::kind::not_a_number)
        return std::numeric_limits<double>::quiet_NaN();
    if (x.what == extended_real::kind::infinite)
        return x.negative ? -HUGE_VAL : HUGE_VAL;
    return rounded(x.negative, x.significand, false, x.exponent - 64);
}

double reciprocal_to_double(const extended_real& x) {
    if (x.what == extended_real::kind::not_a_number)
        return std::numeric_limits<double>::quiet_NaN();
    if (x.what == extended_real::kind::infinite)
        return x.negative ? -0.0 : 0.0;
    if (x.significand == 0)
        return x.negative ? -HUGE_VAL : HUGE_VAL;
    // 1 / (s 2^(e - 64)) = (2^116 / s) 2^(-52 - e), and 2^116 / s lies in (2^52, 2^53]: its
    // rounding M is the whole number with (2M - 1) s < 2^117 < (2M + 1) s (no odd multiple of s
    // is a power of two, so there is no tie). A double quotient gives M to a unit or two; the
    // products, below 2^119, move it to the one that passes both tests.
    const std::uint64_t s = x.significand;
    const double approximate = 0x1p105 / static_cast<double>(static_cast<std::int64_t>(s >> 11));
    auto m = static_cast<std::uint64_t>(approximate);
    constexpr u128 k_power = u128{1} << 117;
    while (static_cast<u128>(2 * m + 1) * s < k_power)
        ++m;
    while (static_cast<u128>(2 * m - 1) * s > k_power)
        --m;
    double result = 0.0;
    if (normal_bits(x.negative, m, -x.exponent, result))
        return result;
    const u128 numerator = u128{1} << 127;
    return rounded(x.negative, numerator / s, numerator % s != 0, -63 - x.exponent);
}

double ten_times_to_double(const extended_real& x) {
    // 10 s 2^(e - 64), 10 s a whole number of 67 or 68 bits (s has its top bit set). Its bits from
    // 2^12 up, with the lowest one set when anything below is (rounded to odd), have 55 or 56
    // bits: the conversion to double, to nearest, ties to even, rounds them as it would round
    // 10 s itself, and the exact product with 2^(e - 52) puts the point in place.
    const u128 product = static_cast<u128>(x.significand) * 10u;
    const auto low = static_cast<std::uint64_t>(product);
    const auto high = static_cast<std::uint64_t>(product >> 64);
    if (x.what == extended_real::kind::finite && x.significand != 0 &&
        x.exponent >= k_min_scaled_exponent && x.exponent <= k_max_scaled_exponent) {
        const std::uint64_t odd = (high << 52) | (low >> 12) | ((low & 0xFFF) != 0 ? 1 : 0);
        const double whole = static_cast<double>(static_cast<std::int64_t>(odd)); // below 2^56
        const auto bits = std::bit_cast<std::uint64_t>(whole) +
                          (static_cast<std::uint64_t>(x.exponent - 52) << (k_double_digits - 1));
        return std::bit_cast<double>(bits | (static_cast<std::uint64_t>(x.negative) << 63));
    }
    if (x.what != extended_real::kind::finite)
        return to_double(x);
    return rounded(x.negative, product, false, x.exponent - 64);
}

} // namespace omnidir
