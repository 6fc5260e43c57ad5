// The single-precision format: its masks and fields, named here once for every reader of a
// real's bits; and, as the digit layer of the fixed field reads it, the class of a bit pattern
// and its magnitude as an integer times a power of two.
#pragma once

#include <bit>
#include <cstdint>

namespace omnidir::single {

inline constexpr std::uint32_t k_sign_mask = 0x8000'0000u;
inline constexpr std::uint32_t k_magnitude_mask = 0x7FFF'FFFFu;
inline constexpr std::uint32_t k_exponent_mask = 0x7F80'0000u;
inline constexpr std::uint32_t k_fraction_mask = 0x007F'FFFFu;
inline constexpr std::uint32_t k_hidden_bit = 0x0080'0000u;
inline constexpr std::uint32_t k_infinity_bits = k_exponent_mask;
inline constexpr int k_fraction_bits = 23;
inline constexpr int k_exponent_bias = 127;
// A value with biased exponent E >= 1 is (hidden bit | fraction) units of 2^(E - 150); a
// subnormal is fraction units of 2^-149.
inline constexpr int k_unit_exponent_offset = k_exponent_bias + k_fraction_bits;
inline constexpr int k_subnormal_unit_exponent = 1 - k_unit_exponent_offset;
inline constexpr double k_subnormal_unit = 0x1p-149;

} // namespace omnidir::single

namespace omnidir::digit_layer {

using namespace single;

enum class real_class : std::uint8_t { zero, subnormal, normal, infinity, nan };

constexpr real_class classify(std::uint32_t bits) {
    const std::uint32_t exponent = bits & k_exponent_mask;
    const std::uint32_t fraction = bits & k_fraction_mask;
    if (exponent == k_exponent_mask) {
        return fraction == 0 ? real_class::infinity : real_class::nan;
    }
    if (exponent == 0) {
        return fraction == 0 ? real_class::zero : real_class::subnormal;
    }
    return real_class::normal;
}

// A finite magnitude as an integer times a power of two: |v| = units * 2^exponent.
struct binary_value {
    std::uint32_t units;
    int exponent;
};

constexpr binary_value decompose(std::uint32_t magnitude_bits) {
    const int biased = static_cast<int>(magnitude_bits >> k_fraction_bits);
    const std::uint32_t fraction = magnitude_bits & k_fraction_mask;
    if (biased == 0) {
        return {fraction, k_subnormal_unit_exponent};
    }
    return {fraction | k_hidden_bit, biased - k_unit_exponent_offset};
}

// The exponent of the value's top binary digit: 2^t <= |v| < 2^(t+1).
constexpr int top_binary_digit(std::uint32_t magnitude_bits) {
    const int biased = static_cast<int>(magnitude_bits >> k_fraction_bits);
    if (biased != 0) {
        return biased - k_exponent_bias;
    }
    return k_subnormal_unit_exponent + std::bit_width(magnitude_bits) - 1;
}

} // namespace omnidir::digit_layer
