// The sine argument the directivity estimate forms from a single-precision Theta, for the sine's
// tests and its sweep: Theta times DTR, in double precision.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace omnidir::test_angles {

constexpr std::uint32_t k_dtr_bits = 0x3C8EFA35u; // pi / 180 rounded to single precision

inline long double argument_of(std::uint32_t theta_bits) {
    const float theta = std::bit_cast<float>(theta_bits);
    return static_cast<double>(theta) * static_cast<double>(std::bit_cast<float>(k_dtr_bits));
}

inline bool finite_theta(std::uint32_t theta_bits) {
    return std::isfinite(std::bit_cast<float>(theta_bits));
}

// The same extended value, its sign included.
inline bool same_bits(long double a, long double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace omnidir::test_angles
