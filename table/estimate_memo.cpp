// The estimate from kept terms.
#include "table/estimate_memo.h"

#include <bit>

#include "dialog/kept_estimates.h"

namespace omnidir::table {
namespace {

// Fibonacci hashing: the bits of neighbouring values, which differ in their low fraction bits or
// not at all there (5.25, 5.5), spread over the slots.
std::size_t slot_of(std::uint32_t bits, int slot_bits) {
    return (bits * 0x9E3779B9u) >> (32 - slot_bits);
}

} // namespace

const estimate_outcome& estimate_memo::aiming(float theta) {
    const auto bits = std::bit_cast<std::uint32_t>(theta);
    aiming_slot& s = aiming_[slot_of(bits, k_slot_bits)];
    if (!s.filled || s.bits != bits) {
        s.bits = bits;
        s.filled = true;
        s.term = aiming_term(theta, k_degrees_to_radians);
    }
    return s.term;
}

const term_outcome& estimate_memo::beamwidth(float beamwidth) {
    const auto bits = std::bit_cast<std::uint32_t>(beamwidth);
    beamwidth_slot& s = beamwidth_[slot_of(bits, k_slot_bits)];
    if (!s.filled || s.bits != bits) {
        s.bits = bits;
        s.filled = true;
        s.term = beamwidth_term(beamwidth);
    }
    return s.term;
}

// Subtle: the same steps as estimate_directivity's, in its order: the aiming term's error comes
// first, the beamwidth term is not looked at after it, and a kept pair is named by the beamwidth
// and the aiming term. The memo's test holds the two together over a sweep of both inputs.
estimate_outcome estimate_memo::estimate(float beamwidth_value, float theta) {
    const estimate_outcome& t1 = aiming(theta);
    if (t1.error)
        return t1;
    const term_outcome& t2 = beamwidth(beamwidth_value);
    if (t2.error)
        return {0.0f, t2.error};
    if (const std::optional<float> kept = kept_estimate(beamwidth_value, t1.value))
        return {*kept, std::nullopt};
    return {static_cast<float>(t2.value + static_cast<double>(t1.value)), std::nullopt};
}

} // namespace omnidir::table
