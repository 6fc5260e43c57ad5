// The reference steps from a 64-bit value to a double, as the estimate first took them: 1 / x by
// a 128-bit division and its remainder, 10 x as a 128-bit product, each rounded by the general
// cut of a whole number. The dialog's quicker steps are held against these, bit for bit.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numbers/extended_real.h"
#include "numbers/wide_real.h"

namespace omnidir::test_arguments {

namespace reference_detail {

using extended::u128;

inline int bit_length(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0)
        return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// (value + a positive amount below one unit, when inexact) * 2^scale, rounded to nearest double,
// ties to even; by std::ldexp outside the normal range.
inline double rounded(bool negative, u128 value, bool inexact, int scale) {
    if (value == 0)
        return negative ? -0.0 : 0.0;
    const int length = bit_length(value);
    std::uint64_t kept = 0;
    if (length <= 53) {
        kept = static_cast<std::uint64_t>(value) << (53 - length);
        scale -= 53 - length;
    } else {
        const int drop = length - 53;
        kept = static_cast<std::uint64_t>(value >> drop);
        const u128 rest = value & ((u128{1} << drop) - 1);
        const u128 half = u128{1} << (drop - 1);
        if (rest > half || (rest == half && (inexact || (kept & 1) != 0)))
            ++kept;
        scale += drop;
        if ((kept >> 53) != 0) {
            kept >>= 1;
            ++scale;
        }
    }
    const int biased = scale + 52 + 1023;
    if (biased <= 0 || biased >= 2047) {
        const double magnitude = std::ldexp(static_cast<double>(kept), scale);
        return negative ? -magnitude : magnitude;
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(negative) << 63) |
                               (static_cast<std::uint64_t>(biased) << 52) |
                               (kept & ((std::uint64_t{1} << 52) - 1));
    return std::bit_cast<double>(bits);
}

} // namespace reference_detail

inline double reference_reciprocal(const extended_real& x) {
    using reference_detail::u128;
    if (x.what == extended_real::kind::not_a_number)
        return std::numeric_limits<double>::quiet_NaN();
    if (x.what == extended_real::kind::infinite)
        return x.negative ? -0.0 : 0.0;
    if (x.significand == 0)
        return x.negative ? -HUGE_VAL : HUGE_VAL;
    // 1 / (s 2^(e - 64)) = (2^127 / s) 2^(-63 - e).
    const u128 numerator = u128{1} << 127;
    return reference_detail::rounded(x.negative, numerator / x.significand,
                                     numerator % x.significand != 0, -63 - x.exponent);
}

inline double reference_ten_times(const extended_real& x) {
    using reference_detail::u128;
    if (x.what == extended_real::kind::not_a_number)
        return std::numeric_limits<double>::quiet_NaN();
    if (x.what == extended_real::kind::infinite)
        return x.negative ? -HUGE_VAL : HUGE_VAL;
    return reference_detail::rounded(x.negative, static_cast<u128>(x.significand) * 10u, false,
                                     x.exponent - 64);
}

// The same bits, not-a-numbers alike.
inline bool same_double(double a, double b) {
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace omnidir::test_arguments
