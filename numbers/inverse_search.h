// The beamwidth for a wanted directivity at one Theta: a search over the single-precision
// beamwidths of the branch where the beamwidth term falls, with the exact estimate.
#pragma once

#include <cstdint>
#include <optional>

#include "numbers/directivity.h"

namespace omnidir {

// The end of the falling branch: the beamwidth nearest 1 / (2 x 0.0027), where the beamwidth
// term has its minimum and the estimate turns to rise again.
float branch_end();

enum class inverse_kind : std::uint8_t { found, out_of_reach, math_failure, infinite };

struct inverse_outcome {
    inverse_kind kind = inverse_kind::found;
    float beamwidth = 0.0f;   // found: the beamwidth whose estimate is nearest the wanted one
    float directivity = 0.0f; // found: its estimate
    float lowest = 0.0f;      // out of reach: the estimate at the branch end
    float highest = 0.0f;     // out of reach: the estimate at the smallest positive beamwidth
    std::optional<math_error> error; // math failure
};

// The beamwidth on the falling branch whose estimate at `theta` is nearest `directivity`; ties go
// to the larger beamwidth. Out of reach when no beamwidth there comes within the estimate's
// range, a math failure or an infinite estimate when Theta itself allows none.
inverse_outcome find_beamwidth(float directivity, float theta, float dtr);

} // namespace omnidir
