// The exact steps from a 64-bit value to a double.
#include "dialog/extended_real.h"

#include <bit>
#include <cmath>
#include <limits>

#include "dialog/wide_real.h"

namespace omnidir {
namespace {

using extended::u128;

constexpr int k_double_digits = 53;
constexpr int k_exponent_bias = 1023;
constexpr int k_biased_exponent_limit = 2047; // all ones: the infinities and not-a-numbers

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
    // 1 / (s 2^(e - 64)) = (2^127 / s) 2^(-63 - e); the quotient has 64 or 65 bits and the
    // remainder says whether anything lies below it.
    const u128 numerator = u128{1} << 127;
    const u128 quotient = numerator / x.significand;
    const bool inexact = numerator % x.significand != 0;
    return rounded(x.negative, quotient, inexact, -63 - x.exponent);
}

double ten_times_to_double(const extended_real& x) {
    if (x.what != extended_real::kind::finite)
        return to_double(x);
    return rounded(x.negative, static_cast<u128>(x.significand) * 10u, false, x.exponent - 64);
}

} // namespace omnidir
