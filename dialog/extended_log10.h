// The estimate's common logarithm: log10 of a double, correctly rounded to a 64-bit significand
// (to nearest, ties cannot occur), in integer arithmetic alone.
#pragma once

#include "dialog/extended_real.h"

namespace omnidir {

// x positive; plus infinity gives plus infinity.
extended_real extended_log10(double x);

} // namespace omnidir
