// 128-bit unsigned fixed-point numbers for the first attempts of the estimate's sine and
// logarithm: the high halves of products, cut toward zero, and the constants of
// numbers/extended_constants.h cut to a fixed binary point.
#pragma once

#include <bit>
#include <cstdint>

#include "numbers/wide_real.h"

namespace omnidir::extended {

// floor(a b / 2^64), exactly: two products of words.
inline u128 high_product(u128 a, std::uint64_t b) {
    const u128 low = static_cast<u128>(static_cast<std::uint64_t>(a)) * b;
    const u128 high = static_cast<u128>(static_cast<std::uint64_t>(a >> 64)) * b;
    return high + (low >> 64);
}

// a b / 2^128, cut to at most 3 below: three products of words, the low word's product and the
// carries out of the middle words' low halves left out.
inline u128 high_product(u128 a, u128 b) {
    const auto ah = static_cast<std::uint64_t>(a >> 64);
    const auto al = static_cast<std::uint64_t>(a);
    const auto bh = static_cast<std::uint64_t>(b >> 64);
    const auto bl = static_cast<std::uint64_t>(b);
    return static_cast<u128>(ah) * bh + ((static_cast<u128>(ah) * bl) >> 64) +
           ((static_cast<u128>(al) * bh) >> 64);
}

// The 64 bits of hi:lo shifted left by `shift` (0 to 64) that end at hi's last place.
inline std::uint64_t shifted_word(std::uint64_t hi, std::uint64_t lo, int shift) {
    return static_cast<std::uint64_t>(((static_cast<u128>(hi) << 64) | lo) >> (64 - shift));
}

inline int leading_zeros(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high != 0 ? std::countl_zero(high)
                     : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

// v (at least 2^126) shifted to its top bit: by one place or none, as the returned count says.
inline int shift_to_top_bit(u128& v) {
    if ((v >> 127) != 0)
        return 0;
    v <<= 1;
    return 1;
}

// floor(|c| 2^point): the constant's leading bits down to the place 2^-point, which must keep at
// most 128 of them (|c| < 2^(128 - point)).
constexpr u128 fixed_from_constant(const wide_constant& c, int point) {
    const int kept = c.exponent + point; // bits of the significand above the place 2^-point
    if (kept <= 0)
        return 0;
    const u128 top = (static_cast<u128>(c.words[0]) << 64) | c.words[1];
    return top >> (128 - kept);
}

// The significand's leading 128 bits, cut toward zero: 0.m 2^exponent with m = this 2^-128.
constexpr u128 significand_128(const wide_constant& c) {
    return (static_cast<u128>(c.words[0]) << 64) | c.words[1];
}

} // namespace omnidir::extended
