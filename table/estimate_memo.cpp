// The estimate from kept terms.
#include "table/estimate_memo.h"

#include <bit>

namespace omnidir::table {

// Subtle: the same steps as estimate_directivity's, in its order: the aiming term's error comes
// first and the beamwidth term is not looked at after it. The memo's test holds the two together
// over a sweep of both inputs.
estimate_outcome estimate_memo::estimate(float beamwidth, float theta) {
    const estimate_outcome& t1 = aiming_.get(std::bit_cast<std::uint32_t>(theta), [theta] {
        return aiming_term(theta, k_degrees_to_radians);
    });
    if (t1.error)
        return t1;
    const term_outcome& t2 = beamwidth_.get(std::bit_cast<std::uint32_t>(beamwidth),
                                            [beamwidth] { return beamwidth_term(beamwidth); });
    if (t2.error)
        return {0.0f, t2.error};
    return {sum_of_terms(beamwidth, t1.value, t2.value), std::nullopt};
}

} // namespace omnidir::table
