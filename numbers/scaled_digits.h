// The fast paths of the digit layer: the rounded digits of a float from one integer or one
// double-precision scaling, and their decimal writing.
#pragma once

#include "numbers/single_format.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace omnidir::digit_layer {

// The rounded result has at most 18 digits, so it fits 63 bits: 10^18 < 2^63.
inline constexpr int k_max_fast_digits = 18;

// base^0 .. base^(N-1), for the integer scalings below.
template <std::size_t N>
constexpr std::array<std::uint64_t, N> powers_of(std::uint64_t base) {
    std::array<std::uint64_t, N> powers{};
    std::uint64_t p = 1;
    for (auto& power : powers) {
        power = p;
        p *= base;
    }
    return powers;
}

inline constexpr auto k_integer_power_of_ten = powers_of<k_max_fast_digits + 1>(10);

struct scaled_rounding {
    std::uint64_t rounded;
    bool decided;
};

// units * 5^p stays below 2^53 for p <= 12 (a float has 24 bits, 5^12 fewer than 28), so that
// scaling is exact in integers; it covers every field of up to 12 decimals that can fit.
inline constexpr int k_exact_scaling_limit = 12;
inline constexpr int k_exact_units_bits = 53;

inline constexpr auto k_power_of_five = powers_of<k_exact_scaling_limit + 1>(5);

// round(|v| * 10^p), ties to even, exactly, for 0 <= p <= 12 and a result below 10^18:
// |v| * 10^p = units * 5^p * 2^(exponent + p).
inline scaled_rounding round_scaled_exactly(binary_value v, int p) {
    const std::uint64_t scaled = std::uint64_t{v.units} * k_power_of_five[p];
    const int shift = v.exponent + p;
    if (shift >= 0) {
        // An integer; below 10^18, so the shift is below 60 (checked all the same).
        const bool fits = shift < 64 && (scaled << shift >> shift) == scaled;
        return {fits ? scaled << shift : 0, fits};
    }
    const int dropped = -shift;
    if (dropped > k_exact_units_bits) {
        return {0, true}; // below one half
    }
    const std::uint64_t whole = scaled >> dropped;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const bool up = rest > half || (rest == half && (whole & 1u) != 0);
    return {whole + (up ? 1u : 0u), true};
}

// Beyond the exact range, one double-precision scaling by a tabulated power of ten decides the
// rounding unless the result lies too close to one half.
inline constexpr int k_lowest_scaling = -45;
inline constexpr int k_highest_scaling = 22;
// Powers of ten as the nearest doubles.
inline constexpr std::array<double, k_highest_scaling - k_lowest_scaling + 1> k_scaling_power = {
    1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34,
    1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22,
    1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
    1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,
    1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,
    1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};
// The scaling is off by at most two roundings of half a unit in the last place, in any rounding
// mode by at most two units; this bound (relative) covers either with room to spare.
inline constexpr double k_scaling_error = 0x1p-50;

// round(x * 10^p), ties to even, for a result below 10^18, when one scaling can decide it.
inline scaled_rounding round_scaled(double x, int p) {
    const double y = x * k_scaling_power[p - k_lowest_scaling];
    const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(y));
    const double off_half = (y - static_cast<double>(whole)) - 0.5;
    // Subtle: an inexact product may have crossed an integer; that cannot change the rounded
    // result, only closeness to one half can.
    const double margin = y * k_scaling_error;
    if (off_half > margin) {
        return {whole + 1, true};
    }
    if (-off_half > margin) {
        return {whole, true};
    }
    return {0, false};
}

inline constexpr std::array<char, 200> k_digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the decimal digits of q, two at a time, ending at `end`.
template <typename Unsigned>
void write_decimal_ending_at(Unsigned q, char* end) {
    while (q >= 100) {
        const auto pair = static_cast<std::size_t>(q % 100);
        q /= 100;
        end -= 2;
        std::memcpy(end, &k_digit_pairs[2 * pair], 2);
    }
    if (q >= 10) {
        std::memcpy(end - 2, &k_digit_pairs[2 * static_cast<std::size_t>(q)], 2);
    } else {
        end[-1] = static_cast<char>('0' + q);
    }
}

// Writes the `length` decimal digits of q (which has exactly that many) at out.
inline void write_decimal(std::uint64_t q, int length, char* out) {
    // The common values fit 32 bits, whose division by 100 is cheaper.
    if (q <= UINT32_MAX) {
        write_decimal_ending_at(static_cast<std::uint32_t>(q), out + length);
    } else {
        write_decimal_ending_at(q, out + length);
    }
}

} // namespace omnidir::digit_layer
