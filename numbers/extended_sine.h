// The estimate's sine: sin of a 64-bit value, correctly rounded to a 64-bit significand (to
// nearest; ties cannot occur), in integer arithmetic alone; and the reduction of the largest
// arguments by pi * 2^62 that comes before it.
#pragma once

#include <optional>

#include "numbers/extended_real.h"

namespace omnidir {

// pi * 2^62 held with a 64-bit significand, and the magnitude from which arguments are reduced
// by it.
inline constexpr std::uint64_t k_pi_times_2_62 = 0xC90FDAA22168C235u;
inline constexpr int k_reduction_exponent = 64; // |x| >= 2^63

// x finite with |x| >= 2^63: x - trunc(x / (pi 2^62)) pi 2^62, exactly (a whole number below
// 2^64 with the sign of x, or a zero of that sign).
extended_real remainder_by_pi_times_2_62(const extended_real& x);

// x finite with |x| < 2^64.
extended_real extended_sine(const extended_real& x);

// Its two ways, for the sweeps that hold one against the other: the 128-bit first attempt alone,
// nothing where its bound leaves the rounding undecided; the wide attempts alone.
std::optional<extended_real> extended_sine_fast(const extended_real& x);
extended_real extended_sine_wide(const extended_real& x);

} // namespace omnidir
