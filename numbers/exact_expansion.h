// The slow path of the digit layer: the exact decimal expansion of a float, rounded to n digits.
#pragma once

#include <array>
#include <cstdint>

namespace omnidir::digit_layer {

// A float is an integer (below 2^128, 39 digits) or units * 5^k / 10^k with k <= 149 (112
// digits), so its exact expansion has at most this many significant digits.
inline constexpr int k_max_exact_digits = 112;

struct exact_expansion {
    std::array<char, k_max_exact_digits> digits; // the first is not '0'
    int count;                                   // trailing zeros removed
};

exact_expansion expand_exactly(std::uint32_t magnitude_bits);

struct rounded_digits {
    int stored; // significant digits to copy from the expansion (the rest read as '0')
    bool carry; // rounding carried out of the first digit: the digits are 1 and zeros
    bool zero;  // nothing is left after rounding
};

// Keeps n digits of the expansion, rounding the rest away: above one half up, below down,
// exactly one half to the even digit (with no digit kept, the missing digit counts as 0).
rounded_digits round_expansion(exact_expansion& e, int n);

} // namespace omnidir::digit_layer
