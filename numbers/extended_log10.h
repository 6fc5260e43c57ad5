// The estimate's common logarithm: log10 of a double, correctly rounded to a 64-bit significand
// (to nearest, ties cannot occur), in integer arithmetic alone.
#pragma once

#include <optional>

#include "numbers/extended_real.h"

namespace omnidir {

// x positive; plus infinity gives plus infinity.
extended_real extended_log10(double x);

// Its two ways, for the sweeps that hold one against the other: the 128-bit first attempt alone,
// nothing where its bound leaves the rounding undecided; the wide attempts alone.
std::optional<extended_real> extended_log10_fast(double x);
extended_real extended_log10_wide(double x);

} // namespace omnidir
