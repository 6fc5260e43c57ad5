// The pairs that keep version 1.0.0's estimate: where the estimate's own sine and logarithm moved
// a result by one unit in its last place far enough to change it at the dialog's two decimals.
#pragma once

#include <cstdint>
#include <optional>

namespace omnidir {

// 1.0.0's estimate for this beamwidth and aiming term (10 log10(1/sin(THETA DTR)), rounded to
// single), where the pair is one of the kept ones.
std::optional<float> kept_estimate(float beamw, float aiming_term);

} // namespace omnidir
