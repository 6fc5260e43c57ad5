// The inverse search.
#include "numbers/inverse_search.h"

#include <bit>
#include <cmath>

namespace omnidir {
namespace {

constexpr std::uint32_t k_smallest_positive = 1; // the smallest subnormal

float at_bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

} // namespace

float branch_end() {
    return static_cast<float>(1.0 / (2.0 * static_cast<double>(k_beamwidth_coefficient)));
}

inverse_outcome find_beamwidth(float directivity, float theta, float dtr) {
    const std::uint32_t last = std::bit_cast<std::uint32_t>(branch_end());
    const estimate_outcome low = estimate_directivity(branch_end(), theta, dtr);
    inverse_outcome o;
    if (low.error) {
        o.kind = inverse_kind::math_failure;
        o.error = low.error;
        return o;
    }
    if (std::isinf(low.value)) {
        o.kind = inverse_kind::infinite;
        return o;
    }
    const estimate_outcome high = estimate_directivity(at_bits(k_smallest_positive), theta, dtr);
    if (!(directivity >= low.value && directivity <= high.value)) {
        o.kind = inverse_kind::out_of_reach;
        o.lowest = low.value;
        o.highest = high.value;
        return o;
    }
    // Positive floats order as their bit patterns, and the estimate falls along the branch: find
    // the largest beamwidth whose estimate is still at least the wanted one.
    std::uint32_t lo = k_smallest_positive; // estimate(lo) >= directivity
    std::uint32_t hi = last;
    if (estimate_directivity(at_bits(hi), theta, dtr).value >= directivity) {
        lo = hi;
    } else {
        while (hi - lo > 1) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (estimate_directivity(at_bits(mid), theta, dtr).value >= directivity)
                lo = mid;
            else
                hi = mid;
        }
    }
    // The crossing lies between lo and the next beamwidth: take the nearer estimate.
    o.beamwidth = at_bits(lo);
    o.directivity = estimate_directivity(o.beamwidth, theta, dtr).value;
    if (lo < last) {
        const float next = at_bits(lo + 1);
        const float next_value = estimate_directivity(next, theta, dtr).value;
        if (std::fabs(next_value - directivity) <= std::fabs(o.directivity - directivity)) {
            o.beamwidth = next;
            o.directivity = next_value;
        }
    }
    return o;
}

} // namespace omnidir
