// The arguments the directivity estimate gives its sine and its logarithms, formed from one
// single-precision Theta or beamwidth pattern as the estimate forms them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "numbers/directivity.h"
#include "numbers/extended_real.h"
#include "numbers/extended_sine.h"

namespace omnidir::test_arguments {

constexpr std::uint32_t k_dtr_bits = 0x3C8EFA35u; // pi / 180 rounded to single precision

// Theta * DTR in double precision (exact), or nothing for a Theta that is not finite.
inline std::optional<double> sine_argument(std::uint32_t theta_bits) {
    const float theta = std::bit_cast<float>(theta_bits);
    if (!std::isfinite(theta))
        return std::nullopt;
    return static_cast<double>(theta) * static_cast<double>(std::bit_cast<float>(k_dtr_bits));
}

// The argument after the reduction of 2^63 and more by pi * 2^62.
inline extended_real reduced_sine_argument(double a) {
    const extended_real x = to_extended(a);
    if (x.exponent >= k_reduction_exponent && !x.is_zero())
        return remainder_by_pi_times_2_62(x);
    return x;
}

// 101 / (BEAMW - (BEAMW * BEAMW) * 0.0027) in double precision, or nothing where the logarithm
// takes no value (not a number, negative, zero or infinite).
inline std::optional<double> beamwidth_log_argument(std::uint32_t beamw_bits) {
    const double bw = static_cast<double>(std::bit_cast<float>(beamw_bits));
    const double b = (bw * bw) * static_cast<double>(k_beamwidth_coefficient);
    const double q = 101.0 / (bw - b);
    if (!(q > 0.0) || std::isinf(q))
        return std::nullopt;
    return q;
}

} // namespace omnidir::test_arguments
